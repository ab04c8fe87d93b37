// The millisecond clock behind every wait. Real: the monotonic clock. Virtual: time advances
// only as the program reads the clock or touches a port, so device operations with long
// pulses run in microseconds and their timing is exact. The program picks one at start.
#pragma once

#include <cstdint>

uint32_t timeGetTime();  // milliseconds, wrapping at 2^32

namespace clockctl {
void UseRealClock();
void UseVirtualClock(uint64_t startMicros = 0);
bool IsVirtual();
uint64_t NowMicros();            // microseconds since start (advances the virtual clock)
uint64_t PeekMicros();           // the same without advancing it
void AdvanceMicros(uint64_t micros);  // virtual clock only
}  // namespace clockctl
