// Where each JEDEC fuse of a chip type lives in the chip: which row and which bit in shift
// order. Written from the chips' published fuse maps, not taken from the programmer's device
// table, so that a fault given by fuse number (a stuck cell) lands where the chip has it
// whatever the program believes.
#pragma once

#include <optional>

#include "board/chip.h"
#include "board/chip_types.h"

namespace board {

enum class Region : uint8_t { Array, Ues, Config };

struct Cell {
    Region region;
    int row; // array row; 0 for the UES and configuration rows
    int bit; // position in the row, in shift order
};

int FuseCount(ChipType type); // JEDEC fuses of the type: 0 to 2193, 2705 or 5891
// The cell of JEDEC fuse `fuse` in `chip`, or nothing when its type has no such fuse. The
// first GAL16V8 and GAL20V8 (signature identifier 0x00 and 0x20) shift their configuration
// fuses in another order than the A/B versions and the ATF16V8B.
std::optional<Cell> CellOfFuse(const Chip& chip, int fuse);

} // namespace board
