// The device table: every supported type with its JEDEC geometry, the row addresses of its
// special rows, its configuration-bit order, its signature identifiers, and every way in which
// the code treats one type unlike another; and the global working data that every device
// operation and both JEDEC directions share.
#pragma once

#include <cstdint>

#include "device/maker.h"

enum GALTYPE : int16_t {
    UNKNOWN = 0,
    GAL16V8 = 1,
    GAL20V8 = 2,
    GAL22V10 = 3,
    ATF16V8B = 4,
    ATF22V10B = 5,
    ATF22V10C = 6,
};

// The two families program and read their rows differently: the 16V8/20V8 family takes
// every row address on the row lines, the 22V10 family most of them serially behind the data.
enum Family : int8_t { kNoFamily, kFamily16V8, kFamily22V10 };

struct GALINFO {
    GALTYPE type;
    uint8_t id0, id1; // values of pes[2] that identify the type
    const char* name;
    int16_t fuses;       // JEDEC QF: array, UES and configuration fuses together
    int16_t pins;        // JEDEC QP
    int16_t rows;        // array rows the programmer addresses
    int16_t bits;        // bits shifted per array row, and per UES row
    int16_t uesrow;      // row address of the user signature
    int16_t uesfuse;     // first UES fuse
    int16_t uesbytes;    // UES bytes (8 * uesbytes fuses)
    int16_t eraserow;    // row address that erases the array
    int16_t eraseallrow; // row address that erases everything, signature included
    int16_t pesrow;      // row address of the electronic signature
    int16_t pesbytes;    // signature bytes read and written
    int16_t cfgrow;      // row address of the configuration row
    const int16_t* cfg;  // configuration-bit order (of id1 when cfg0 is set), null for UNKNOWN
    const int16_t* cfg0; // the order when pes[2] is id0; null: cfg whatever the signature says
    int16_t cfgbits;
    Family family;
    MakerId maker;    // the maker when the signature spells the type's name, else kMakerInPES
    bool fillfirst;   // the UES row's fill bits lead the UES (read past) or trail it (never read)
    int8_t fill;      // the bit shifted as the UES row's fill
    bool msbfirst;    // a serial row address goes most significant bit first
    bool sdinlast;    // a serial address's and the configuration row's last bit is the SDIN
                      // level at the pulse, not clocked in
    int16_t extrarow; // serial row address of a closing pulse after the configuration row, or -1
    bool uesmsb;      // each UES byte's first fuse is its most significant bit
    int8_t pdpin;     // the power-down input pin when a map sets one fuse more (number
                      // `fuses`), the power-down enable; 0: the type has no such fuse
    bool keepers;     // an undriven pin holds its last level; else it is pulled up
};

constexpr int kFuseMapSize = 10000;

extern const GALINFO galinfo[7];

extern const int16_t cfg16V8[82];
extern const int16_t cfg16V8AB[82];
extern const int16_t cfg20V8[82];
extern const int16_t cfg20V8AB[82];
extern const int16_t cfg22V10[20];

extern char fusemap[kFuseMapSize]; // working map, one byte 0 or 1 per JEDEC fuse number
extern char backup[kFuseMapSize];  // the map Verify reads the device into
extern unsigned char pes[12];      // electronic signature
extern const int duration[16];     // pulse widths in ms
extern GALTYPE gal;                // the selected type

// The device groupings used by the operations, from the table; false for a number that is no type.
bool Is16V8Family(int type);  // GAL16V8, GAL20V8, ATF16V8B
bool Is22V10Family(int type); // GAL22V10, ATF22V10B, ATF22V10C
bool IsATF(int type);         // ATF16V8B, ATF22V10B, ATF22V10C: the signature spells the name

// Whether a map of `qf` fuses (JEDEC QF) is one for `type`: its own count; for a type whose
// UES are its last fuses, the count without them; and with the power-down fuse, one more.
bool AcceptsFuseCount(int type, long qf);
