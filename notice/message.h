// The helpers every part of the user dialogue shares: Message, through which every message
// of the system goes, and the wait cursor.
#pragma once

#include "platform/windef.h"

// Formats `format` with the arguments (wvsprintf rules) into one static 1024-character
// buffer, sounds MessageBeep(flags & 0xF0) and shows a message box owned by `wnd` with
// caption `caption`, or the program name when null. Returns the button pressed. `flags`
// takes the 16-bit message-box flags as a full unsigned int: the parameter before the
// variable arguments must not be one that is promoted, or va_start is undefined.
int Message(HWND wnd, const char* format, const char* caption, unsigned flags, ...);

// Who hears a message instead of a message box: a session installs its face's for the length
// of a command (morvenix-cli prints it). It gets the formatted text, the caption and the flags
// and returns the button. Null: the sound and the box.
using TELLPROC = int (*)(HWND wnd, const char* text, const char* caption, unsigned flags);
extern TELLPROC teller;

// On: the hourglass; off: the class cursor of the window under the pointer, or the arrow.
void WaitCursor(int on);
