// The seven device commands of the main window.
#pragma once

#include "platform/windef.h"

int ReadGALCommand(HWND wnd);       // 5
int WriteGALCommand(HWND wnd);      // 6
int EraseGALCommand(HWND wnd);      // 7
int WritePESCommand(HWND wnd);      // 8
int SecurityCommand(HWND wnd);      // 10
int EraseAllCommand(HWND wnd);      // 11
int VerifyGALCommand(HWND wnd);     // 12
