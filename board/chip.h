// The contents of one chip: its rows exactly as they were shifted in (bit 0 is the first bit
// shifted and the first read out), and its security fuse; and the chip file that keeps a
// virtual chip between runs. Cells read 1 when erased. The file is plain text so that a
// person can look at a chip; it is replaced atomically so a crash never leaves half a chip.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/chip_types.h"

namespace board {

using Bits = std::vector<uint8_t>; // one byte per cell, 0 or 1, in shift order

struct Chip {
    ChipType type = ChipType::GAL16V8;
    std::vector<Bits> array; // arrayRows rows of arrayBits
    Bits ues;                // uesBits
    Bits cfg;                // cfgBits
    Bits pes;                // pesBits; the first 8 * pesBytes are the signature
    bool security = false;
    // Faults: array fuses (JEDEC fuse numbers, row + bit * arrayRows) that read a fixed value
    // whatever is programmed, as a cell that no longer takes a charge.
    std::vector<std::pair<int, uint8_t>> stuck;
};

// A new chip: every cell 1, the type's blank signature, security clear.
Chip BlankChip(ChipType type);

void EraseArray(Chip& chip); // array, UES, configuration and the security fuse
void EraseAll(Chip& chip);   // all of that and the signature

// Signature bytes: byte k holds bits 8k .. 8k+7 of the signature row, bit 0 shifted first.
std::vector<uint8_t> SignatureBytes(const Chip& chip);
void SetSignatureBytes(Chip& chip, const std::vector<uint8_t>& bytes); // pesBytes of them

// Chip file:
//   type NAME
//   row N BITS        every array row, the UES row and the signature row, by row address
//   config BITS       the configuration row (on the 22V10 chips its address 16 also names
//                     array row 16, so it has a line of its own)
//   security 0|1
//   stuck FUSE 0|1    optional, after the security line: that array fuse always reads 0|1
// BITS are the cells as 0 and 1 in shift order. Blank lines and lines starting with # are
// ignored. Errors name the file, the line and what is wrong.
std::string ChipFileText(const Chip& chip);
bool ParseChipFile(const std::string& text, const std::string& name, Chip* chip,
                   std::string* error);
bool ReadChipFile(const std::string& path, Chip* chip, std::string* error);
bool WriteChipFile(const std::string& path, const Chip& chip, std::string* error);

} // namespace board
