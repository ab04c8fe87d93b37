// The JEDEC reader: fuse checksum, the parser of JEDEC text into fusemap, security and
// checksum, and the check that shows the user where a rejected text went wrong.
#pragma once

#include <cstdint>

#include "platform/windef.h"

uint16_t CheckSum(int n);
int ParseFuseMap(HWND wnd, const char* ptr);
int CheckJEDEC(HWND wnd);
