// What the window installs below it so that the system, which makes no window call, shows
// through it: the message box with its sound for every message, the editor's caret after
// "Error in JEDEC", and the wait cursor while the board is powered.
#pragma once

#include "platform/windef.h"

// Installs the three; every window face calls it once at start (RegisterResources does).
void InstallWindowFace();

// Puts the editor's caret at `position` of its text and the focus on it.
void PutCaretAt(HWND wnd, int position);
