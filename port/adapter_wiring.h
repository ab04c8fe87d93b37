// The adapters' wiring: which pin of an FTDI MPSSE adapter, and which configured GPIO line,
// carries each of the thirteen parallel-port lines the board uses. Each adapter pin is wired
// to the DB-25 pin of its port line and gives the connector level a PC port would give, so
// the register bytes the system writes reach the board unchanged: the PC port's inversions
// (STROBE, AUTOFEED and SELECT IN, from wiring.h) are applied on the way to the pins, and
// ACK comes back as the status byte an idle PC port reads with the board on it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "port/wiring.h"

namespace adapter {

// One parallel-port line the board uses: a bit of a register.
struct PortLine {
    wiring::Register reg;
    uint8_t mask; // one bit
};

// The board's pin (wiring.h) that carries this register bit.
constexpr const wiring::Pin& BoardPinOf(PortLine line) {
    for (const wiring::Pin& p : wiring::kPins)
        if (p.reg == line.reg && (p.mask & line.mask) != 0) return p;
    return wiring::kPins[0]; // never: every line below is one of the board's
}

// The PC port hardware inverts this line between its register and the connector.
constexpr bool PortInverts(PortLine line) {
    return BoardPinOf(line).invertedByPort;
}

// The pin of the DB-25 connector (the six row lines are D1 to D6, pins 3 to 8).
constexpr int Db25Pin(PortLine line) {
    const wiring::Pin& p = BoardPinOf(line);
    return p.connectorPin + std::countr_zero(line.mask) - std::countr_zero(p.mask);
}

// "D0".."D7" for the data lines, the port signal's name for the others.
constexpr const char* PortLineName(PortLine line) {
    constexpr const char* kData[8] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
    if (line.reg == wiring::Register::Data) return kData[std::countr_zero(line.mask)];
    return BoardPinOf(line).portLine;
}

// The connector level of the line for a register byte, and the register bit for a level.
constexpr bool LevelOf(PortLine line, uint8_t registerValue) {
    return ((registerValue & line.mask) != 0) != PortInverts(line);
}
constexpr uint8_t BitFor(PortLine line, bool level) {
    return level != PortInverts(line) ? line.mask : 0;
}

// ---- FTDI MPSSE adapters (FT232H, FT2232H channel A) ----

// The two 8-bit GPIO buses of the MPSSE: ADBUS (the low byte, commands 0x80/0x81) and ACBUS
// (the high byte, 0x82/0x83).
enum class Bus : uint8_t { ADBUS, ACBUS };

struct FtdiPin {
    PortLine line;
    Bus bus;
    uint8_t bit; // ADBUSn / ACBUSn
};

// clang-format off
// The data byte on ACBUS0-7, so that a data write is one 0x82 command; the control lines and
// ACK on ADBUS, so that a control write is one 0x80 command and the guard needs nothing of
// the data lines. ADBUS0 (TCK/SK) carries the MPSSE clock that times the waits, and ADBUS2
// and ADBUS4 (DTR#, driven in the chip's serial mode) are not wired. ACK comes in on ADBUS1,
// the serial engine's data output: its direction bit keeps it an input, and the waits clock no
// data out, so nothing drives it. The control lines sit on pins that are inputs in the serial mode the chip
// starts in (CTS#, DSR#, DCD#, RI#), so that until the program drives them nothing but their
// pull resistors sets their levels (see the README: AUTOFEED needs one to ground).
inline constexpr std::array<FtdiPin, 13> kFtdiPins = {{
    {{wiring::Register::Data,    0x01}, Bus::ACBUS, 0},
    {{wiring::Register::Data,    0x02}, Bus::ACBUS, 1},
    {{wiring::Register::Data,    0x04}, Bus::ACBUS, 2},
    {{wiring::Register::Data,    0x08}, Bus::ACBUS, 3},
    {{wiring::Register::Data,    0x10}, Bus::ACBUS, 4},
    {{wiring::Register::Data,    0x20}, Bus::ACBUS, 5},
    {{wiring::Register::Data,    0x40}, Bus::ACBUS, 6},
    {{wiring::Register::Data,    0x80}, Bus::ACBUS, 7},
    {{wiring::Register::Control, 0x01}, Bus::ADBUS, 3}, // STROBE
    {{wiring::Register::Control, 0x02}, Bus::ADBUS, 5}, // AUTOFEED
    {{wiring::Register::Control, 0x04}, Bus::ADBUS, 6}, // INIT
    {{wiring::Register::Control, 0x08}, Bus::ADBUS, 7}, // SELECT IN
    {{wiring::Register::Status,  0x40}, Bus::ADBUS, 1}, // ACK, an input
}};
// clang-format on

// ADBUS0, the MPSSE's clock output: driven (low at rest) so that the clock commands that time
// the waits run as the data sheet describes them; nothing is wired to it.
constexpr uint8_t kFtdiClockPin = 0x01;

// The register whose lines a bus carries (one register per bus, and the status input).
constexpr bool OnBus(const FtdiPin& p, Bus bus, wiring::Register reg) {
    return p.bus == bus && p.line.reg == reg;
}

// The pins of `bus` that the program drives: 1 for an output.
constexpr uint8_t FtdiDirection(Bus bus) {
    uint8_t out = bus == Bus::ADBUS ? kFtdiClockPin : 0;
    for (const FtdiPin& p : kFtdiPins)
        if (p.bus == bus && p.line.reg != wiring::Register::Status)
            out = static_cast<uint8_t>(out | 1u << p.bit);
    return out;
}

// The levels of `bus`'s pins that carry lines of register `reg` holding `value`.
constexpr uint8_t FtdiPinsFor(Bus bus, wiring::Register reg, uint8_t value) {
    uint8_t pins = 0;
    for (const FtdiPin& p : kFtdiPins)
        if (OnBus(p, bus, reg) && LevelOf(p.line, value))
            pins = static_cast<uint8_t>(pins | 1u << p.bit);
    return pins;
}

// The register bits of `reg` that the pin levels of `bus` stand for (bits of no line are 0).
constexpr uint8_t RegisterFromFtdi(Bus bus, wiring::Register reg, uint8_t pins) {
    uint8_t value = 0;
    for (const FtdiPin& p : kFtdiPins)
        if (OnBus(p, bus, reg))
            value = static_cast<uint8_t>(value | BitFor(p.line, (pins >> p.bit) & 1));
    return value;
}

// Each register's lines on one bus only, so that a register write is one command.
constexpr bool OneBusPerRegister() {
    for (const FtdiPin& a : kFtdiPins)
        for (const FtdiPin& b : kFtdiPins)
            if (a.line.reg == b.line.reg && a.bus != b.bus) return false;
    for (const FtdiPin& p : kFtdiPins)
        if (p.bus == Bus::ADBUS && (1u << p.bit) == kFtdiClockPin) return false;
    return true;
}
static_assert(OneBusPerRegister());

constexpr Bus BusOf(wiring::Register reg) {
    for (const FtdiPin& p : kFtdiPins)
        if (p.line.reg == reg) return p.bus;
    return Bus::ADBUS;
}

// ---- GPIO lines through the kernel's GPIO character device ----

// One [Morvenix] key per port line names the line offset on the chip of `GpioChip`.
struct GpioLine {
    PortLine line;
    const char* key;
};

// clang-format off
inline constexpr std::array<GpioLine, 13> kGpioLines = {{
    {{wiring::Register::Data,    0x01}, "GpioD0"},
    {{wiring::Register::Data,    0x02}, "GpioD1"},
    {{wiring::Register::Data,    0x04}, "GpioD2"},
    {{wiring::Register::Data,    0x08}, "GpioD3"},
    {{wiring::Register::Data,    0x10}, "GpioD4"},
    {{wiring::Register::Data,    0x20}, "GpioD5"},
    {{wiring::Register::Data,    0x40}, "GpioD6"},
    {{wiring::Register::Data,    0x80}, "GpioD7"},
    {{wiring::Register::Control, 0x01}, "GpioStrobe"},
    {{wiring::Register::Control, 0x02}, "GpioAutofeed"},
    {{wiring::Register::Control, 0x04}, "GpioInit"},
    {{wiring::Register::Control, 0x08}, "GpioSelectIn"},
    {{wiring::Register::Status,  0x40}, "GpioAck"},
}};
// clang-format on
constexpr const char* kGpioChipKey = "GpioChip";

// The lines of one register in table order: the order of its request and of its values.
constexpr int GpioCount(wiring::Register reg) {
    int n = 0;
    for (const GpioLine& g : kGpioLines)
        n += g.line.reg == reg;
    return n;
}

// The offsets of the Raspberry Pi 40-pin header (Broadcom numbers on gpiochip0) that the
// README's recipe uses, in the order of kGpioLines; the GPIO model takes them too. INIT and
// STROBE sit on lines the Pi pulls up at reset, AUTOFEED on one it pulls down, so that the
// board rests while the lines are not yet requested.
inline constexpr std::array<unsigned, 13> kRaspberryPiOffsets = {17, 27, 22, 23, 24, 25, 13,
                                                                 19, 5,  16, 6,  26, 12};

} // namespace adapter
