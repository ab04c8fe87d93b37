// The emulated board as system-level tests use it: a virtual clock from 0, a board with a
// chip of a given type attached at LPT1 0x378, the system's port choice pointing there
// (`lpt` 0, `lptport` {0x378, 0, 0}), and the chip's contents as JEDEC fuses.
//
//   board_test::BoardRig rig(board::ChipType::GAL22V10);    RAII: detaches all ports at the end
//   rig.Board()                       the board: rows, signature, pulses, rules, anomalies
//   rig.ChipFuses(cfg16V8AB)          the chip as a fuse map (array, UES and, with an order
//                                     table, the configuration fuses)
//   rig.PutFuses(map, cfg22V10)       the reverse: fill the chip from a fuse map
//   rig.Problems()                    the rules broken and anomalies as text, "" when none
//   board_test::ChipOf(GAL20V8)       the board's chip type for a device type of the system
//
//   class MyTest : public board_test::BoardEngineTest { ... };
//     EngineTest with a rig: UseBoard(type) in a test, Board() afterwards; TearDown detaches.
//
// The UES sits in the chip's UES row as the system writes it: all 64 bits on the 16V8/20V8
// chips; on the 22V10 chips the first 64 of 132 (GAL22V10) or the last 64 behind 68 fill bits
// (ATF22V10B/C). Configuration bit i is the fuse named by entry i of the order table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "tests/support/engine_support.h"

namespace board_test {

constexpr uint16_t kRigBase = 0x378;

// The board's chip for one of the system's device types (1 to 6, in the programs' order);
// UNKNOWN (0) gets a GAL16V8, as the board always holds some chip.
board::ChipType ChipOf(int type);

class BoardRig {
  public:
    explicit BoardRig(board::ChipType type);
    ~BoardRig();
    BoardRig(const BoardRig&) = delete;
    BoardRig& operator=(const BoardRig&) = delete;

    board::EmulatedBoard& Board() { return board_; }
    const board::EmulatedBoard& Board() const { return board_; }

    // Fuse numbers: array bit b of row r is fuse r + b * rows; UES bit i is fuse uesfuse + i
    // (2056, 2568 or 5828); configuration bit i is fuse cfgOrder[i] (skipped when null).
    std::vector<char> ChipFuses(const int16_t* cfgOrder) const; // 10000 fuses, others 0
    void PutFuses(const char* fuses, const int16_t* cfgOrder);
    std::vector<uint8_t> UesBits() const; // the 64 UES bits of the chip
    std::string Problems() const;

  private:
    board::EmulatedBoard board_;
};

class BoardEngineTest : public EngineTest {
  protected:
    void TearDown() override;
    void UseBoard(board::ChipType type) {
        rig_.reset();
        rig_ = std::make_unique<BoardRig>(type);
    }
    board::EmulatedBoard& Board() { return rig_->Board(); }
    BoardRig& Rig() { return *rig_; }

  private:
    std::unique_ptr<BoardRig> rig_;
};

} // namespace board_test
