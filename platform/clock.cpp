// The real and the virtual clock. The virtual clock counts nanoseconds and moves only by the
// fixed costs of readings and port accesses, so a test sees exactly the waits the program
// made; the real clock is CLOCK_MONOTONIC measured from the first use.
#include "platform/clock.h"

#include <ctime>

#include "platform/interrupt.h"

namespace {

uint64_t MonotonicNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

const uint64_t realOrigin = MonotonicNanos();
bool isVirtual = false;
uint64_t virtualNanos = 0;

// One reading of the clock by the program.
uint64_t ReadNanos() {
    if (isVirtual) {
        virtualNanos += clockctl::kClockReadNanos;
        return virtualNanos;
    }
    return MonotonicNanos() - realOrigin;
}

} // namespace

uint32_t timeGetTime() {
    PollInterrupt();
    return static_cast<uint32_t>(ReadNanos() / 1000000u);
}

uint32_t timeGetMicros() {
    PollInterrupt();
    return static_cast<uint32_t>(ReadNanos() / 1000u);
}

namespace clockctl {

void UseRealClock() {
    isVirtual = false;
}

void UseVirtualClock(uint64_t startMicros) {
    isVirtual = true;
    virtualNanos = startMicros * 1000u;
}

bool IsVirtual() {
    return isVirtual;
}

uint64_t NowMicros() {
    return ReadNanos() / 1000u;
}

uint64_t PeekMicros() {
    return PeekNanos() / 1000u;
}

void AdvanceMicros(uint64_t micros) {
    AdvanceNanos(micros * 1000u);
}

uint64_t PeekNanos() {
    return isVirtual ? virtualNanos : MonotonicNanos() - realOrigin;
}

void AdvanceNanos(uint64_t nanos) {
    if (isVirtual) virtualNanos += nanos;
}

} // namespace clockctl
