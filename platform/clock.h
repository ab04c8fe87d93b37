// The clock behind every wait. Real: the monotonic clock. Virtual: time advances only as the
// program reads the clock or touches a port, so device operations with long pulses run in
// microseconds and their timing is exact. The program picks one at start.
#pragma once

#include <cstdint>

uint32_t timeGetTime();   // milliseconds, wrapping at 2^32
uint32_t timeGetMicros(); // microseconds, wrapping at 2^32: for waits that must not end early

namespace clockctl {
void UseRealClock();
void UseVirtualClock(uint64_t startMicros = 0);
bool IsVirtual();
uint64_t NowMicros();                // microseconds since start (advances the virtual clock)
uint64_t PeekMicros();               // the same without advancing it
void AdvanceMicros(uint64_t micros); // virtual clock only

// Finer grain for the timer at I/O address 0x40 (one count is about 0.84 us).
uint64_t PeekNanos();              // nanoseconds since start, without advancing
void AdvanceNanos(uint64_t nanos); // virtual clock only; the real clock ignores it

// What one reading costs on the virtual clock. A port access costs a whole microsecond, a
// read of the timer a fraction of a count, so the pacing wait ends after a read or two.
constexpr uint64_t kClockReadNanos = 1000;
constexpr uint64_t kPortAccessNanos = 1000;
constexpr uint64_t kTimerReadNanos = 300;
} // namespace clockctl
