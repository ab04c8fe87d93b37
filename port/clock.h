// The clock behind every wait. Real: the monotonic clock. Virtual: time advances only as the
// program reads the clock, sleeps or touches a port, so device operations with long pulses run
// in microseconds and their timing is exact. The program picks one at start. A sleep may end
// late by the system's wake-up latency but never early, so a wait that must be exact sleeps
// to shortly before its end and reads the clock for the rest.
#pragma once

#include <cstdint>

uint32_t timeGetTime();   // milliseconds, wrapping at 2^32
uint32_t timeGetMicros(); // microseconds, wrapping at 2^32: for waits that must not end early

// Gives the processor away for `micros` microseconds: never less, later by the wake-up latency
// on the real clock, exactly on the virtual one. A signal wakes it to poll for an interrupt
// (which may end the program); otherwise it sleeps on to the same deadline.
void SleepMicros(uint32_t micros);

// As SleepMicros, but without polling for an interrupt: for the port layer's own power-down,
// which an interrupt's hook must not cut in two.
void PauseMicros(uint32_t micros);

namespace clockctl {
void UseRealClock();
void UseVirtualClock(uint64_t startMicros = 0);
bool IsVirtual();
uint64_t NowMicros();                // microseconds since start (advances the virtual clock)
uint64_t PeekMicros();               // the same without advancing it
void AdvanceMicros(uint64_t micros); // virtual clock only
uint64_t SleptMicros();              // total asked of SleepMicros since start, on either clock

// Finer grain for the timer at I/O address 0x40 (one count is about 0.84 us).
uint64_t PeekNanos();              // nanoseconds since start, without advancing
void AdvanceNanos(uint64_t nanos); // virtual clock only; the real clock ignores it

// Holds what PeekNanos and PeekMicros return at the time of the call, until ReleasePeek, so
// that everything recording one event (a port access in the trace and in the VCD file)
// stamps it with one time. Readings by the program and the timer are not held.
void HoldPeek();
void ReleasePeek();
// The same at a moment of CLOCK_MONOTONIC in the past (when the guard wrote, say) on the real
// clock; on the virtual clock, on which nothing happened in between, at its present time.
void HoldPeekAtReal(uint64_t realNanos);
// The same at a given time: an adapter's model applies each command to the emulated board at
// the time the adapter would run it, which may lie ahead of the program's.
void HoldPeekAt(uint64_t nanos);
// Whether the peek is held now (a model that stamps its own events restores the hold after).
bool PeekHeld();

// What one reading costs on the virtual clock. A port access costs a whole microsecond, a
// read of the timer a fraction of a count, so the pacing wait ends after a read or two.
constexpr uint64_t kClockReadNanos = 1000;
constexpr uint64_t kPortAccessNanos = 1000;
constexpr uint64_t kTimerReadNanos = 300;
} // namespace clockctl
