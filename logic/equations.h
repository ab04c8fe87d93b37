// A model's logic as text a person reads against a design's source: one block per output pin
// with its function, polarity, term count and enable, then its equations (`/O17 = I2 * /I3`,
// `.R` registered, `.OE` enable terms), and the 22V10's AR and SP terms. Pins are named by what
// they do: O and the pin number for a pin the device can drive, I for any other.
#pragma once

#include <string>

#include "logic/model.h"

namespace logic {

std::string EquationsText(const Model& model, const char* typeName);

} // namespace logic
