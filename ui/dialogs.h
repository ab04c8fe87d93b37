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
// Before the signature editor opens: when pes holds no signature (all 00 or all FF, as before
// the first read or after one where no chip answered), reads the chip's into it, VPP off.
void ReadSignatureWhenNoneHeld(HWND wnd);
int GetSetup(HWND wnd);
// After Read GAL: the window's title names the map as read from the chip, "(read from TYPE)".
void NameReadMap(HWND wnd);
// The port half of GetSetup: 0, after telling the user, when no port is selected.
int GetPortSetup(HWND wnd);
int WINMAIN(HINSTANCE hInst, HINSTANCE hPrev, const char* lpCmdLine, int nCmdShow);
