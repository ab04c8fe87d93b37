// The board's electrical rules, one table read by two: the emulated board reports every write
// that breaks one, and the port layer's interlock refuses such a write before it reaches a real
// port. A row says what a single register write must not do, judged on the device lines before
// and after it (through the wiring table); the one rule that spans a whole STB pulse (a
// programming pulse with VPP off) harms no chip and is the emulated board's alone.
#pragma once

#include <cstdint>

#include "port/wiring.h"

namespace powerrules {

// VPP goes off at least this long before VCC: the chip must never see VPP unpowered. Every
// power-down keeps it, the program's own, the port layer's and the guard's.
constexpr int kVppOffBeforeVccOffMillis = 2;

enum class Rule : uint8_t { VppWithoutVcc, VccOffUnderVpp, ProgramWithoutVpp, ClockWhileUnpowered };

// The device lines a rule looks at, from the two register bytes.
struct Levels {
    bool vcc, vpp, stb, sclk;
};
constexpr Levels LevelsOf(uint8_t data, uint8_t control) {
    return {wiring::On(control, wiring::VCC), wiring::On(control, wiring::VPP),
            wiring::On(control, wiring::STB), wiring::On(data, wiring::SCLK)};
}

using Test = bool (*)(const Levels& before, const Levels& after);

struct WriteRule {
    Rule rule;
    Test broken;
    const char* detail;  // what happened, as the emulated board reports it
    const char* refusal; // what the write would do: "refused a port write that would ..."
};

// clang-format off
// Columns: the rule, when a write breaks it, the board's sentence, the interlock's words. The
// rows of one rule exclude each other, so a write breaks each rule once at most. VPP that is on
// from the board's first state, before anything was powered, breaks nothing until VCC comes on
// under it; a line merely set before power-up is no clock pulse, only its end with VCC off is.
inline constexpr WriteRule kWriteRules[] = {
    {Rule::VppWithoutVcc,
     [](const Levels& b, const Levels& a) { return a.vpp && !b.vpp && !b.vcc && a.vcc; },
     "VPP switched on together with VCC", "switch VPP on together with VCC"},
    {Rule::VppWithoutVcc,
     [](const Levels& b, const Levels& a) { return a.vpp && !b.vpp && !b.vcc && !a.vcc; },
     "VPP switched on while VCC is off", "switch VPP on while VCC is off"},
    {Rule::VppWithoutVcc,
     [](const Levels& b, const Levels& a) { return a.vcc && !b.vcc && b.vpp; },
     "VCC switched on while VPP was already on", "switch VCC on while VPP is on"},
    {Rule::VccOffUnderVpp,
     [](const Levels& b, const Levels& a) { return b.vcc && !a.vcc && b.vpp && a.vpp; },
     "VCC switched off while VPP is on", "switch VCC off while VPP is on"},
    {Rule::VccOffUnderVpp,
     [](const Levels& b, const Levels& a) { return b.vcc && !a.vcc && b.vpp && !a.vpp; },
     "VCC switched off in the same write as VPP", "switch VCC off in the same write as VPP"},
    {Rule::ClockWhileUnpowered,
     [](const Levels& b, const Levels& a) { return b.sclk && !a.sclk && !a.vcc; },
     "SCLK pulse ended (SCLK fell) while VCC is off", "end an SCLK pulse while VCC is off"},
    {Rule::ClockWhileUnpowered,
     [](const Levels& b, const Levels& a) { return !b.stb && a.stb && !a.vcc; },
     "STB pulse ended while VCC is off", "end an STB pulse while VCC is off"},
};
// clang-format on

const char* RuleName(Rule rule);

// The first row the write from (data, control) to (newData, newControl) breaks; null when none.
const WriteRule* BrokenBy(uint8_t data, uint8_t control, uint8_t newData, uint8_t newControl);

} // namespace powerrules
