// Faults of the emulated board, so that what a failed write looks like can be produced on
// purpose: a device line stuck at a level on the chip's side of the board, cells that a weak
// programming voltage leaves unprogrammed, an empty socket and a chip turned round in it.
// They act on the chip only; the electrical rules are still judged from what the program
// drives, so a fault of the board is never reported as a fault of the program.
//
// What the program reads back: with the socket empty nothing drives SDOUT and ACK floats
// high, so every bit reads 1 (a signature of FF bytes, an array that looks erased). A chip
// turned round has VCC on its ground pin and ground on its VCC pin: it is not powered the
// right way, answers nothing and holds SDOUT low, so every bit reads 0 (a signature of 00
// bytes); a real chip may be damaged by it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "port/vcd.h"

namespace board {

// The device lines a fault may hold: the VCD's names, with ROW0..ROW5 one at a time.
enum class FaultLine : uint8_t {
    VCC, VPP, PV, STB, SCLK, SDIN, SDOUT, ROW0, ROW1, ROW2, ROW3, ROW4, ROW5, kCount
};

struct Faults {
    std::array<std::optional<bool>, static_cast<size_t>(FaultLine::kCount)> stuck{};
    double weak = 0;   // probability that a cell a pulse should program stays unprogrammed
    uint64_t seed = 1; // of the weak cells' choice, so a run can be repeated
    bool empty = false;
    bool reversed = false;

    bool Any() const;
    std::optional<bool> Stuck(FaultLine line) const {
        return stuck[static_cast<size_t>(line)];
    }
};

// Adds one `--fault` SPEC: LINE=0, LINE=1, weak=P (0 < P <= 1), empty or reversed. False, with
// a sentence naming what is accepted, for anything else.
bool AddFault(const std::string& spec, Faults* faults, std::string* error);

// The faults as one line, "SDIN=0 weak=0.05 (seed 7) empty", for trace and VCD headers.
std::string FaultsText(const Faults& faults);

// The stuck lines as the VCD file shows them, at the level the chip sees.
std::vector<WaveformStuck> WaveformStuckLines(const Faults& faults);

} // namespace board
