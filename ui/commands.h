// The seven device commands of the main window, a face of the window's Session: the window
// asks the session's questions with its message boxes and dialogs and shows each Result with
// the system's texts.
#pragma once

#include "platform/windef.h"
#include "session/session.h"

int ReadGALCommand(HWND wnd);       // 5
int WriteGALCommand(HWND wnd);      // 6
int EraseGALCommand(HWND wnd);      // 7
int WritePESCommand(HWND wnd);      // 8
int SecurityCommand(HWND wnd);      // 10
int EraseAllCommand(HWND wnd);      // 11
int VerifyGALCommand(HWND wnd);     // 12

// Program's steps: Write GAL that leaves the security fuse for later (it is programmed once the
// verify passed), and Verify GAL that leaves its result's box to Program.
int WriteGALSecurityLater(HWND wnd);
int VerifyGALWithoutBox(HWND wnd);

// The window's session: the type list selects its type, the commands run on it.
Session& WindowSession();
// The window's Asker, owned by `wnd`: message boxes, the parameter dialog, the type list and
// the status line.
Asker& WindowAsker(HWND wnd);
