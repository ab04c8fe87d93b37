// A PAL's dump made into a GAL map that does the same at every pin: the PAL's outputs read
// off its array as sums of pin literals, then placed in the GAL's macrocells in the mode that
// holds them (the 16V8/20V8's simple, complex or registered mode; the 22V10's own), with every
// pin the PAL does not drive left undriven. The proof compares the two by their logic, pin by
// pin, as two GAL maps are compared.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "logic/compare.h"
#include "logic/pal_types.h"
#include "logic/pin_logic.h"

namespace logic {

// What a PAL dump holds at each output pin of the type, pin descending. Not for a refused type
// or the PAL22V10 (whose logic is that of a GAL22V10 map).
std::vector<OutputLogic> PalOutputs(const PalType& type, const char* fuses);

// Whether a dump's fuse count fits the type: `qf` its QF (0 when absent) and `dataEnd` one past
// the last fuse its L fields set. False with the reason.
bool PalFuseCountFits(const PalType& type, int qf, int dataEnd, std::string* reason);

// One past the last fuse an L field of `text` sets: a dump's fuse count when it gives no QF.
int PalFuseDataEnd(std::string_view text);

// The GALs a PAL of `type` can go onto, the default first (empty for a refused type).
std::vector<int> PalTargets(const PalType& type);

struct PalConversion {
    int type = 0;            // the GAL type of the map
    std::vector<char> fuses; // one entry per fuse number, 10000 of them
    std::string how;         // "GAL16V8 in registered mode", for the user
};

// Converts `fuses` (one entry per fuse number of the dump) for `target`; false with the reason
// when the type or the target cannot hold the dump.
bool ConvertPal(const PalType& type, const char* fuses, int target, PalConversion* out,
                std::string* reason);

// Where the logic of a GAL map differs from the dump's, pin ascending; empty when every output
// does the same (role, polarity, function, enable; on a 22V10 also AR and SP never true).
std::vector<LogicDifference> ComparePalWithMap(const PalType& type, const char* palFuses,
                                               int galType, const char* galFuses,
                                               const std::string& palName,
                                               const std::string& galName);

// The number of output pins the PAL type has.
int PalOutputCount(const PalType& type);

} // namespace logic
