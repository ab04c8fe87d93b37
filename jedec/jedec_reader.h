// The JEDEC reader: fuse checksum, the scanner of JEDEC text into fusemap, security and
// checksum, and the checksum question. The one reader of a map's text, which checks around
// the scanner, and the showing of a refusal live in jedec/map_reader.h.
#pragma once

#include <cstdint>

#include "jedec/map_reader.h"
#include "platform/windef.h"

uint16_t CheckSum(int n);

// What one pass of the scanner found: where it stopped (the text's length when it took all
// of it), the QF and QP counts (0 when absent) and the position of the last C.
struct FuseMapScan {
    int stop;
    int fuseCount, pins;
    int checksumPos;
};
FuseMapScan ScanFuseMap(const char* ptr);

// The checksum question, as the window asks it.
int AskChecksum(HWND wnd, uint16_t given, uint16_t calculated);
