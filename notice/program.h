// Who the system's windows and messages belong to: the program's name (every message box's
// caption and the WIN.INI section) and the handles the window sets at start.
#pragma once

#include "platform/windef.h"

extern const char progname[9]; // "Morvenix": message-box caption and profile section
extern HINSTANCE hInstance;
extern HICON appicon;
extern HWND mainwindow;
