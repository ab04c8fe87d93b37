// The MPSSE commands the FTDI adapter sends and its model reads (FTDI's application note
// AN_108), and the one clock rate the waits are counted in. A wait inside the command stream
// is a run of clock pulses without data: the engine executes it at its own pace after the
// commands before it, so its length does not depend on when the USB transfers arrive.
#pragma once

#include <cstdint>
#include <vector>

namespace mpsse {

constexpr uint8_t kSetLow = 0x80;   // value, direction: ADBUS
constexpr uint8_t kReadLow = 0x81;  // answers one byte: the ADBUS levels
constexpr uint8_t kSetHigh = 0x82;  // value, direction: ACBUS
constexpr uint8_t kReadHigh = 0x83; // answers one byte: the ACBUS levels
constexpr uint8_t kLoopbackOff = 0x85;
constexpr uint8_t kClockDivisor = 0x86; // low byte, high byte
constexpr uint8_t kSendImmediate = 0x87;
constexpr uint8_t kDivideBy5Off = 0x8A;
constexpr uint8_t kThreePhaseOff = 0x8D;
constexpr uint8_t kClockBits = 0x8E;  // n: n + 1 clock pulses, no data
constexpr uint8_t kClockBytes = 0x8F; // low, high: (n + 1) * 8 clock pulses, no data
constexpr uint8_t kAdaptiveOff = 0x97;
// An opcode the engine does not know is answered with kBadCommand and the opcode itself: the
// way to see that the engine is there and in step with the host.
constexpr uint8_t kBadCommand = 0xFA;
constexpr uint8_t kSyncProbe = 0xAA;

// With the divide-by-5 off the engine's clock is 60 MHz / ((1 + divisor) * 2): 29 gives
// 1 MHz, one clock pulse per microsecond.
constexpr uint16_t kDivisor = 29;
constexpr uint64_t kNanosPerClock = 2000u * (1u + kDivisor) / 60u;
static_assert(kNanosPerClock == 1000);

// The longest clock command, in bytes of eight pulses: a millisecond. A purge empties the
// adapter's buffer but may let the command it is running finish, so no command runs longer.
constexpr uint64_t kMaxClockBytes = 125;

// Appends clock commands for `clocks` pulses (none for 0).
inline void AppendWait(std::vector<uint8_t>& out, uint64_t clocks) {
    while (clocks >= 8) {
        const uint64_t bytes = clocks / 8 < kMaxClockBytes ? clocks / 8 : kMaxClockBytes;
        out.insert(out.end(), {kClockBytes, static_cast<uint8_t>((bytes - 1) & 0xFF),
                               static_cast<uint8_t>((bytes - 1) >> 8)});
        clocks -= bytes * 8;
    }
    if (clocks > 0) out.insert(out.end(), {kClockBits, static_cast<uint8_t>(clocks - 1)});
}

// The adapter's vendor requests to empty its buffers (FTDI's SIO reset request, on the
// interface's index): libftdi's versions disagree on which value names which direction, so
// both are sent.
constexpr uint8_t kVendorOut = 0x40;
constexpr uint8_t kResetRequest = 0x00;
constexpr uint16_t kPurgeOne = 1, kPurgeOther = 2;
constexpr uint16_t kInterfaceAIndex = 1;

// A power-down as one command stream: `vppOff` on ADBUS, a wait timed by the engine, then
// `allOff`. The engine runs it in order at its own pace, so VPP is off at the pins for the whole
// wait before VCC goes, whatever the USB transfers do. Built in place: the guard may not
// allocate.
constexpr uint64_t kPowerDownWaitClocks = 3000; // 3 ms: the rule's 2 ms and one more
struct PowerDownStream {
    uint8_t bytes[9];
};
constexpr PowerDownStream PowerDownCommands(uint8_t vppOffPins, uint8_t allOffPins,
                                            uint8_t direction) {
    constexpr uint64_t count = kPowerDownWaitClocks / 8 - 1;
    static_assert(kPowerDownWaitClocks % 8 == 0 && count < 65536);
    return {{kSetLow, vppOffPins, direction, kClockBytes, static_cast<uint8_t>(count & 0xFF),
             static_cast<uint8_t>(count >> 8), kSetLow, allOffPins, direction}};
}

} // namespace mpsse
