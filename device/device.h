// The device table: every supported type with its JEDEC geometry, the row addresses of its
// special rows, its configuration-bit order and its signature identifiers; and the global
// working data that every device operation and both JEDEC directions share.
#pragma once

#include <cstdint>

enum GALTYPE : int16_t {
    UNKNOWN = 0,
    GAL16V8 = 1,
    GAL20V8 = 2,
    GAL22V10 = 3,
    ATF16V8B = 4,
    ATF22V10B = 5,
    ATF22V10C = 6,
};

struct GALINFO {
    GALTYPE type;
    uint8_t id0, id1;     // values of pes[2] that identify the type
    const char* name;
    int16_t fuses;        // JEDEC QF: array, UES and configuration fuses together
    int16_t pins;         // JEDEC QP
    int16_t rows;         // array rows the programmer addresses
    int16_t bits;         // bits shifted per array row
    int16_t uesrow;       // row address of the user signature
    int16_t uesfuse;      // first UES fuse
    int16_t uesbytes;     // UES bytes (8 * uesbytes fuses)
    int16_t eraserow;     // row address that erases the array
    int16_t eraseallrow;  // row address that erases everything, signature included
    int16_t pesrow;       // row address of the electronic signature
    int16_t pesbytes;     // signature bytes read and written
    int16_t cfgrow;       // row address of the configuration row
    const int16_t* cfg;   // configuration-bit order, null for UNKNOWN
    int16_t cfgbits;
};

constexpr int kFuseMapSize = 10000;

extern const GALINFO galinfo[7];

extern const int16_t cfg16V8[82];
extern const int16_t cfg16V8AB[82];
extern const int16_t cfg20V8[82];
extern const int16_t cfg20V8AB[82];
extern const int16_t cfg22V10[20];

extern char fusemap[kFuseMapSize];  // working map, one byte 0 or 1 per JEDEC fuse number
extern char backup[kFuseMapSize];   // the map Verify reads the device into
extern unsigned char pes[12];       // electronic signature
extern const int duration[16];      // pulse widths in ms
extern GALTYPE gal;                 // the selected type

// The device groupings used by the operations.
bool Is16V8Family(int type);  // GAL16V8, GAL20V8, ATF16V8B
bool Is22V10Family(int type); // GAL22V10, ATF22V10B, ATF22V10C
bool IsATF(int type);         // ATF16V8B, ATF22V10B, ATF22V10C
