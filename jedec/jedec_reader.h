// The JEDEC reader: fuse checksum, the scanner of JEDEC text into fusemap, security and
// checksum, and the parse with its checksum question. CheckJEDEC, which shows the user where a
// rejected text went wrong, lives with the checks around the scanner (jedec/map_reader.h).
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

// The scan, then the checksum question when QF or QP is given and the sum over QF fuses
// differs from a C field; the position where the text was refused, or its length.
int ParseFuseMap(HWND wnd, const char* ptr);

// The checksum question, as the window asks it.
int AskChecksum(HWND wnd, uint16_t given, uint16_t calculated);
