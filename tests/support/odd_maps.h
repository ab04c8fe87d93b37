// Bad and odd fuse-map files, written here, that both faces must judge alike: the window
// suite loads each through Load JEDEC and tries to write it, the command-line suite runs
// check and write on it. Each names the type it is loaded for, what the system's reader
// decides, the first message box the window shows and what morvenix-cli says.
#pragma once

#include <string>
#include <vector>

#include "device/device.h"
#include "jedec/map_reader.h"

namespace odd_maps {

struct OddMap {
    const char* name;
    GALTYPE type;
    std::string file;
    MapRefusal refusal;
    std::string box;     // the window's first box on Load JEDEC ("" for none)
    std::string cliSays; // in morvenix-cli's standard error after check ("" for nothing)
    bool warns;          // accepted with a warning: check --strict fails
};

inline std::vector<OddMap> Cases() {
    const std::string head = "\x02odd*\r\nQF2194*\r\nF0*\r\n";
    return {
        {"cut short", GAL16V8, "odd*\r\nQF2194*\r\nF0*\r\nL0000 0101", kMapCutShort,
         "Error in JEDEC", ": the JEDEC text ends inside a field (no '*' after it)", false},
        {"a NUL byte", GAL16V8, head + std::string("L0000 01\0" "01*\r\n\x03", 15),
         kMapNulByte, "Error in JEDEC", ": a NUL byte ends the JEDEC text early", false},
        {"data past QF", GAL16V8, head + "L2192 0101*\r\n\x03", kMapAccepted,
         "Warning in JEDEC:\nline 4, column 9: fuse data past the map's 2194 fuses (QF2194) is "
         "ignored: fuses 2194 to 2195",
         "", true},
        {"no QF, right C", GAL16V8, "\x02odd*\r\nQP20*\r\nF0*\r\nL0000 1*\r\nC0001*\r\n\x03",
         kMapAccepted, "", "", false},
        {"QF5893, power-down fuse 0", ATF22V10C, "\x02odd*QF5893*F0*L0000 1*L5892 0*\x03",
         kMapAccepted, "", "", false},
        {"QF5893, power-down fuse 1", ATF22V10C, "\x02odd*QF5893*F0*L0000 1*L5892 1*\x03",
         kMapPowerDownFuse,
         "The fuse map sets the power-down fuse (5892), which this programmer does not program",
         "power-down fuse (5892), which this programmer does not program", false},
        {"a GAL16V8 map for a GAL22V10", GAL22V10, head + "L0000 1*\r\n\x03", kMapFuseCount,
         "The fuse map has 2194 fuses (QF2194), as a GAL16V8 has; the selected GAL22V10 has "
         "5892. Switch to GAL16V8?",
         " is a map of 2194 fuses (QF2194), but a GAL22V10 has 5892 (or 5828 without the UES): "
         "check --type",
         false},
        {"QF5893 for a GAL22V10", GAL22V10, "\x02odd*QF5893*F0*L0000 1*\x03", kMapFuseCount,
         "The fuse map has 5893 fuses (QF5893), as a ATF22V10C has; the selected GAL22V10 has "
         "5892. Switch to ATF22V10C?",
         " is a map of 5893 fuses (QF5893), but a GAL22V10 has 5892", false},
        {"QF of ten digits", GAL16V8, "\x02odd*QF4294969490*F0*\x03", kMapFuseCount,
         "The fuse map has 4294969490 fuses (QF4294969490): no type has that count",
         " is a map of 4294969490 fuses (QF4294969490), but a GAL16V8 has 2194", false},
    };
}

} // namespace odd_maps
