// The dialog procedures and the main window's functions.
#pragma once

#include "device/device.h"
#include "platform/windef.h"

int16_t GRAYDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
int16_t ABOUTDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
int16_t ASSUREDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
int16_t PROGDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
int16_t GALDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

extern int16_t useerase;
// Selects `type` in the main window's type list as a person's choice would.
void SelectDetectedType(GALTYPE type);
int hex(const char* buffer);
int GetSetup(HWND wnd);
// The port half of GetSetup: 0, after telling the user, when no port is selected.
int GetPortSetup(HWND wnd);
int WINMAIN(HINSTANCE hInst, HINSTANCE hPrev, const char* lpCmdLine, int nCmdShow);
