// The helpers every part of the user dialogue shares: Message, through which every message
// of the system goes, and the wait cursor. Neither makes a window call itself: the window
// installs how it shows a message and the cursor, so a face without one links no window.
#pragma once

#include "platform/windef.h"

// Formats `format` with the arguments (wvsprintf rules) into one static 1024-character
// buffer and hands it, with caption `caption` (the program name when null), to the teller
// below, else to the window's. Returns the button pressed. `flags`
// takes the 16-bit message-box flags as a full unsigned int: the parameter before the
// variable arguments must not be one that is promoted, or va_start is undefined.
int Message(HWND wnd, const char* format, const char* caption, unsigned flags, ...);

// Who hears a message instead of a message box: a session installs its face's for the length
// of a command (morvenix-cli prints it). It gets the formatted text, the caption and the flags
// and returns the button. Null: the window's teller.
using TELLPROC = int (*)(HWND wnd, const char* text, const char* caption, unsigned flags);
extern TELLPROC teller;
// The window's teller, installed by the window for as long as it runs: the sound
// (MessageBeep(flags & 0xF0)) and a message box owned by `wnd`. With neither installed
// nobody can answer: the text goes to stderr as "caption: text" and no button counts as
// pressed (0), as for a box nobody answered, so no question is ever taken as a yes.
extern TELLPROC windowTeller;

// The wait cursor while a device operation has the board powered, as the window installs it
// (on: the hourglass; off: what the pointer shows where it stands). Without a window, nothing.
using CURSORPROC = void (*)(int on);
extern CURSORPROC waitCursorHook;
void WaitCursor(int on);
