// What each output of a map does, as functions of the levels at the pins: its OR and its
// enable as sums of products of pin literals, with the feedback columns read back as the pins
// they come from. Two maps laid out differently (other rows, another mode, terms in another
// order) then give the same sums wherever they do the same.
#pragma once

#include <vector>

#include "logic/model.h"

namespace logic {

// An OR of ANDs of pin literals: no product is never true, an empty product is always true.
// Products that can never be true (a disabled row, a pin taken both ways) are left out.
struct Sum {
    std::vector<std::vector<PinLiteral>> products;
};

enum class PinRole { NotDriven, Combinational, Registered };

struct OutputLogic {
    int pin = 0;
    PinRole role = PinRole::NotDriven; // NotDriven: an input, or an enable that is never true
    bool activeHigh = false;           // the pin shows the OR (registered: the OR loaded)
    Sum sum;                           // the OR of its terms, before the polarity
    Sum enable;                        // when the pin is driven
};

// One entry per output macrocell, in the model's order (pin number descending).
std::vector<OutputLogic> OutputsOf(const Model& model);

// The product term of `row` as a sum of one product, or of none when it is never true.
Sum RowSum(const Model& model, int row);

} // namespace logic
