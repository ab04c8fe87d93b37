// Program: the one action of a programmer's window. It writes the map in the editor, verifies
// it, then programs the security fuse when the map asks for it, and ends with PASS or FAIL and
// the likely cause; Write GAL and Verify GAL stay as they are.
#pragma once

#include "platform/windef.h"

int ProgramCommand(HWND wnd); // kCmdProgram
