// The board states the gpio-sim check holds on GPIO lines, by the wiring: at rest, powered
// (VCC on) and programming (VPP on with VCC on). Each has a data byte of its own that differs
// from the one before in every line, so that a line swapped with another or stuck shows.
#pragma once

#include <cstdint>

#include "port/wiring.h"

namespace gpiosim {

struct State {
    const char* name;
    uint8_t data;
    uint8_t control;
};

constexpr uint8_t kPowered = wiring::WithOn(wiring::kRestingControl, wiring::VCC, true);
constexpr uint8_t kProgramming = wiring::WithOn(kPowered, wiring::VPP, true);

inline constexpr State kStates[] = {
    {"rest", 0x00, wiring::kRestingControl},
    {"powered", 0xA5, kPowered},
    {"programming", 0x5A, kProgramming},
};

} // namespace gpiosim
