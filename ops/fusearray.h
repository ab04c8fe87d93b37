// Reading and programming the whole fuse array: logic rows, UES row, configuration row.
#pragma once

#include "platform/windef.h"

void WriteGAL(HWND wnd, const char* fuses);
void ReadGAL(HWND wnd, char* fuses);
