// A .pld source assembled into a fuse map: the 16V8/20V8 mode chosen from the whole source,
// every equation's terms placed in its macrocell's rows, the architecture fuses set and the
// signature line written to the UES. The map is the one GAL assemblers give for the source;
// where the chip would accept other maps (row order, unused macrocells, PTD) the choice is
// theirs, so that a source gives the fuses its users already have.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "asm/source.h"
#include "logic/layout.h"

namespace assembler {

struct Assembly {
    int type = 0;                          // the type the map is for
    logic::Mode mode = logic::Mode::Simple; // 16V8/20V8
    std::string modeReason;                // what chose the mode ("" for simple and the 22V10)
    std::vector<char> fuses;               // 10000 entries, one per JEDEC fuse number, 0 or 1
    Source source;
};

// Assembles `text` for `type`, or for the device its first line names when `type` is 0; a
// type must have that device's fuse layout (GAL16V8 and ATF16V8B; the three 22V10s). False
// with the first fault in `error`. With `undrivenNC` no pin the source names NC is driven: on a
// 16V8/20V8 its macrocell takes AC1 1 (an input in simple mode, an output whose enable term is
// never true in the other two), and a centre pin, which simple mode always drives, puts the
// device in complex mode; the other pins' logic stays what it is.
bool Assemble(std::string_view text, int type, Assembly* out, SourceError* error,
              bool undrivenNC = false);

} // namespace assembler
