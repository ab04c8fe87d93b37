// The programmer board's wiring: which bit of which parallel-port register carries each
// device line, whether the port hardware inverts it between the register and the connector,
// and at which connector level the device line is on. The signal layer, the emulated board and
// the waveform writer all read this one table, so a board wired differently is a different
// table, not different code; the bytes the registers see follow from it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace wiring {

// Offset of the register from the port's base address.
enum class Register : uint8_t { Data = 0, Status = 1, Control = 2 };

enum Line : uint8_t { SDIN, ROW, SCLK, STB, VPP, VCC, PV, SDOUT, kLineCount };

struct Pin {
    Line line;
    const char* name; // the device line, as the waveform names it
    Register reg;
    uint8_t mask;         // the line's bits in the register: six for the row address
    int connectorPin;     // on the port's 25-pin connector (the first of six for the row)
    const char* portLine; // the printer-port signal
    bool invertedByPort;  // the register bit is 1 while the connector is low
    bool activeLow;       // the device line is on while the connector is low
};

// clang-format off
// Columns: line, name, register, mask, connector pin, port line, inverted by the port, active
// low. Row address bit k is on D(k+1), pins 3 to 8. Only VCC is active low: the board switches
// the supply on while INIT is low.
inline constexpr std::array<Pin, kLineCount> kPins = {{
    {SDIN,  "SDIN",  Register::Data,    0x01,  2, "D0",        false, false},
    {ROW,   "ROW",   Register::Data,    0x7E,  3, "D1-D6",     false, false},
    {SCLK,  "SCLK",  Register::Data,    0x80,  9, "D7",        false, false},
    {STB,   "STB",   Register::Control, 0x01,  1, "STROBE",    true,  false},
    {VPP,   "VPP",   Register::Control, 0x02, 14, "AUTOFEED",  true,  false},
    {VCC,   "VCC",   Register::Control, 0x04, 16, "INIT",      false, true },
    {PV,    "PV",    Register::Control, 0x08, 17, "SELECT IN", true,  false},
    {SDOUT, "SDOUT", Register::Status,  0x40, 10, "ACK",       false, false},
}};
// clang-format on

// No two lines share a bit of a register, and each line sits at its own index.
constexpr bool DisjointAndInOrder() {
    for (std::size_t i = 0; i < kPins.size(); ++i) {
        if (kPins[i].line != i || kPins[i].mask == 0) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kPins[j].reg == kPins[i].reg && (kPins[j].mask & kPins[i].mask) != 0) return false;
    }
    return true;
}
static_assert(DisjointAndInOrder());

constexpr const Pin& PinOf(Line line) {
    return kPins[line];
}

// The connector level of a one-bit line in its register's byte, and the byte with it set.
constexpr bool High(uint8_t value, Line line) {
    const Pin& p = PinOf(line);
    return ((value & p.mask) != 0) != p.invertedByPort;
}
constexpr uint8_t WithHigh(uint8_t value, Line line, bool high) {
    const Pin& p = PinOf(line);
    return static_cast<uint8_t>(high != p.invertedByPort ? value | p.mask : value & ~p.mask);
}

// The connector level that turns a device line on (or off).
constexpr bool LevelFor(Line line, bool on) {
    return on != PinOf(line).activeLow;
}
// Whether the device line is on, as the device sees it.
constexpr bool On(uint8_t value, Line line) {
    return High(value, line) == LevelFor(line, true);
}

// The six row lines: the address as a number, and the data byte carrying another one.
constexpr int RowOf(uint8_t data) {
    return (data & PinOf(ROW).mask) >> std::countr_zero(PinOf(ROW).mask);
}
constexpr uint8_t WithRow(uint8_t data, int row) {
    const uint8_t mask = PinOf(ROW).mask;
    return static_cast<uint8_t>((data & ~mask) | ((row << std::countr_zero(mask)) & mask));
}

// A register byte with every line it carries high at the connector, the other bits 0.
constexpr uint8_t AllHigh(Register reg) {
    uint8_t value = 0;
    for (const Pin& p : kPins)
        if (p.reg == reg && p.line != ROW) value = WithHigh(value, p.line, true);
    return value;
}

// A register byte with a device line switched off (or on), the other lines as they were.
constexpr uint8_t WithOn(uint8_t value, Line line, bool on) {
    return WithHigh(value, line, LevelFor(line, on));
}

// The control register at rest, as every power-down leaves the board: STB high, VPP off, VCC
// off, P/V high; bits 4 to 7 0 (no port interrupt, data lines as outputs).
constexpr uint8_t kRestingControl =
    WithHigh(WithOn(WithOn(WithHigh(0, STB, true), VPP, false), VCC, false), PV, true);

// The status register of a PC port with the board on it and SDOUT low: the inputs the board
// leaves unconnected float high, and BUSY (bit 7), inverted by the port, reads 0.
constexpr uint8_t kIdleStatus = 0x3F;

} // namespace wiring
