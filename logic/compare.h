// Whether two fuse maps implement the same logic: per output pin the same role (driven or
// not, combinational or registered), the same polarity, the same function and the same
// enable, each function compared by its truth table over the pins it reads; for the 22V10
// also AR and SP, and the ATF22V10C's power-down pin. Rows, term order, duplicate terms, the
// UES and the 16V8/20V8 mode itself do not count where the pins behave alike.
#pragma once

#include <string>
#include <vector>

#include "logic/model.h"
#include "logic/pin_logic.h"

namespace logic {

struct PinLevel {
    int pin = 0;
    bool high = false;
};

// Levels of the pins two sums read where they give different values.
struct Disagreement {
    std::vector<PinLevel> levels; // pin ascending
    bool a = false, b = false;    // the two values there
};

// True when `a` and `b` (b inverted when `invertB`) agree for every level of the pins they
// read; otherwise false with the first levels, counting up, where they do not.
bool SameFunction(const Sum& a, const Sum& b, bool invertB, Disagreement* where);

struct LogicDifference {
    int pin = 0;      // 0 for what belongs to the whole device (AR, SP, power-down)
    std::string text; // one sentence, naming the maps by `nameA` and `nameB`
};

// Everything that differs, pin ascending; empty when the two models do the same. Both models
// must be of one fuse layout.
std::vector<LogicDifference> CompareLogic(const Model& a, const Model& b, const std::string& nameA,
                                          const std::string& nameB);

// The outputs of two devices compared pin by pin, pin ascending: a pin only one of them has
// counts as not driven in the other. For maps of different layouts (a PAL's and a GAL's).
std::vector<LogicDifference> CompareOutputs(const std::vector<OutputLogic>& a,
                                            const std::vector<OutputLogic>& b,
                                            const std::string& nameA, const std::string& nameB);

} // namespace logic
