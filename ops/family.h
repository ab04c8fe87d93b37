// The operations in which the two families differ, one row per family of the device table:
// how the whole array is programmed and read (the row order, the addressing of each row, the
// configuration order), how an erase pulse is given, how the security fuse and the signature
// row are programmed. An operation takes its row by the device table's family column and
// leaves everything the families share (power-up, the erase rows, the captions) to itself.
#pragma once

#include "device/device.h"

struct FamilyOps {
    Family family;
    // The erase pulse takes one bit shifted in first: the 16V8/20V8 family's extra bit, a 1.
    // The 22V10 family takes its erase rows on the row lines alone.
    bool erasebit;
    void (*writearray)(const GALINFO& info, const char* fuses);
    void (*readarray)(const GALINFO& info, char* fuses);
    void (*burnsecurity)(const GALINFO& info);
    void (*writepes)(const GALINFO& info, const unsigned char* buffer);
};

// The row of `type`'s family; null for a number that is no type and for UNKNOWN, on which
// no operation drives a row.
const FamilyOps* FamilyOpsOf(int type);

// The rows' steps, each in the file of its operation.
void Write16V8(const GALINFO& info, const char* fuses);
void Write22V10(const GALINFO& info, const char* fuses);
void Read16V8(const GALINFO& info, char* fuses);
void Read22V10(const GALINFO& info, char* fuses);
void BurnSecurity16V8(const GALINFO& info);
void BurnSecurity22V10(const GALINFO& info);
void WritePES16V8(const GALINFO& info, const unsigned char* buffer);
void WritePES22V10(const GALINFO& info, const unsigned char* buffer);
