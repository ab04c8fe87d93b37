// A fuse map running as a chip: the levels at its pins, its registers and the pull-ups or
// pin keepers of its undriven pins. Levels are three-valued, so an input a test leaves open
// without a default level shows as unknown wherever it matters instead of being guessed.
#pragma once

#include <cstdint>
#include <vector>

#include "logic/model.h"

namespace logic {

enum class Level : uint8_t { Low, High, Unknown };

// What the outside does to a pin.
enum class Drive : uint8_t { Low, High, Unknown, Float };

class Simulator {
  public:
    explicit Simulator(const Model& model); // powered up: every register Q = 0

    // The outside drives `pin`; takes effect at the next Settle. The clock pin goes through
    // SetClock, so that its rising edges load the registers.
    void SetDrive(int pin, Drive drive);
    void SetClock(Drive drive);
    // Lets the combinational logic, feedback through the pins included, come to rest.
    void Settle();
    // Forces a register so that its pin shows `level` (the device's preload).
    void Preload(int pin, Level level);

    // What a tester sees at `pin` after the last Settle: false when the device does not drive
    // it, else its level (Unknown also when the enable is unknown).
    bool Drives(int pin, Level* level) const;

  private:
    Level ColumnValue(int pair) const;
    Level TermValue(int row) const;
    Level SumOf(const Macrocell& cell) const;
    Level EnableOf(const Macrocell& cell) const;
    Level OutputOf(const Macrocell& cell) const;
    Level Resolve(int pin, const Level* device, Level enable) const;
    void ClockEdge();
    bool PoweredDown() const;

    const Model& model_;
    std::vector<Level> q_;       // register of each macrocell (22V10: Q; 16V8/20V8: Q too)
    std::vector<Level> pins_;    // resolved level of each pin, index = pin number
    std::vector<Drive> drive_;   // what the outside does to each pin
    std::vector<Level> kept_;    // what an undriven pin floats to
    std::vector<Level> enabled_; // whether the device drove each pin when it last settled
    bool keepers_ = false;       // pin keepers hold the last level; else pull-ups read high
    bool clockKnown_ = false;    // no edge is counted before the clock has a level
};

} // namespace logic
