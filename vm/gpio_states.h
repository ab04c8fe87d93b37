// The board states the gpio-sim check holds on GPIO lines, by the wiring: at rest, powered
// (VCC on), programming (VPP on with VCC on), a programming pulse (STB low) and reading (P/V
// low, VPP off), in an order every step of which keeps the electrical rules. Their data bytes
// and ACK's levels are chosen so that every line has a level in some state that every other
// line has not: a line swapped with any other, or stuck, shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/adapter_wiring.h"
#include "port/wiring.h"

namespace gpiosim {

struct State {
    const char* name;
    uint8_t data;
    uint8_t control;
    bool ackHigh; // the level the guest pulls ACK to while the state is held
};

constexpr uint8_t kPowered = wiring::WithOn(wiring::kRestingControl, wiring::VCC, true);
constexpr uint8_t kProgramming = wiring::WithOn(kPowered, wiring::VPP, true);
constexpr uint8_t kPulse = wiring::WithOn(kProgramming, wiring::STB, false);
constexpr uint8_t kReading = wiring::WithOn(kPowered, wiring::PV, false);

// The data bytes with their line levels per state (D0..D7 as bits 0..7, states A..E):
// D0 01000, D1 00100, D2 00010, D3 00001, D4 01100, D5 00011, D6 01010, D7 00101; SCLK (D7)
// falls only while VCC is on. ACK 01110.
inline constexpr State kStates[] = {
    {"rest", 0x00, wiring::kRestingControl, false},
    {"powered", 0x51, kPowered, true},
    {"programming", 0x92, kProgramming, true},
    {"pulse", 0x64, kPulse, true},
    {"reading", 0xA8, kReading, false},
};

// The connector level of one of the adapter's lines in a state (ACK: the level it is pulled to).
constexpr bool LevelIn(const State& s, const adapter::PortLine& line) {
    if (line.reg == wiring::Register::Status) return s.ackHigh;
    return adapter::LevelOf(line, line.reg == wiring::Register::Data ? s.data : s.control);
}

constexpr bool EveryPairOfLinesDiffers() {
    for (std::size_t i = 0; i < adapter::kGpioLines.size(); i++)
        for (std::size_t j = 0; j < i; j++) {
            bool differ = false;
            for (const State& s : kStates)
                differ = differ || LevelIn(s, adapter::kGpioLines[i].line) !=
                                       LevelIn(s, adapter::kGpioLines[j].line);
            if (!differ) return false;
        }
    return true;
}
static_assert(EveryPairOfLinesDiffers());

} // namespace gpiosim
