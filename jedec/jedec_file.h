// Loading and saving .jed files (STX, text, ETX, transmission checksum) on the editor
// (control 102) and type list (control 101) of the given window.
#pragma once

#include "platform/windef.h"

void LoadJEDEC(HWND wnd);            // command 3; the text is checked after it is placed
int SaveJEDEC(HWND wnd);             // command 4; 1 when the file was written
int AskSaveBeforeExit(HWND wnd);     // 1: the window may close
