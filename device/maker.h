// The makers a signature names, one row each: the maker-code bytes (pes[3]) that name it and
// the texts the two dialogs show for it. The GALs carry a maker code; the Atmel parts spell
// their type name in the signature instead, so the byte there is a letter of that name.
#pragma once

#include <cstdint>

enum MakerId : int8_t {
    kMakerInPES = -1, // in the device table: the type's maker is read from its signature
    kST,
    kNational,
    kLattice,
    kAtmel,
};

struct MAKER {
    MakerId id;
    uint8_t codes[3];      // values of pes[3] that name the maker; unused entries are 0
    const char* name;      // as the signature editor names it
    const char* shortname; // as the programming-parameter dialog names it
    bool coded;            // its signatures carry this code and a supply bit (bit 4 of pes[1]);
                           // else they spell the type's name, and a GAL's byte never names it
};

extern const MAKER makers[4];

// The maker a pes[3] byte names, or null.
const MAKER* MakerOfCode(uint8_t code);
