// The real and the virtual clock. The virtual clock counts nanoseconds and moves only by the
// fixed costs of readings and port accesses and by sleeps, so a test sees exactly the waits
// the program made; the real clock is CLOCK_MONOTONIC measured from the first use. Sleeps on
// the real clock use an absolute deadline, so a signal that wakes one costs no time.
#include "port/clock.h"

#include <cerrno>
#include <ctime>
#include <sys/prctl.h>

#include "port/interrupt.h"
#include "port/sleep_hook.h"

namespace {

uint64_t MonotonicNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

const uint64_t realOrigin = MonotonicNanos();
bool isVirtual = false;
uint64_t virtualNanos = 0;
uint64_t sleptMicros = 0;
bool peekHeld = false;
uint64_t heldNanos = 0;
void (*sleepHook)(uint32_t micros) = nullptr;

// One reading of the clock by the program.
uint64_t ReadNanos() {
    if (isVirtual) {
        virtualNanos += clockctl::kClockReadNanos;
        return virtualNanos;
    }
    return MonotonicNanos() - realOrigin;
}

void Sleep(uint32_t micros, bool poll);

} // namespace

uint32_t timeGetTime() {
    PollInterrupt();
    return static_cast<uint32_t>(ReadNanos() / 1000000u);
}

uint32_t timeGetMicros() {
    PollInterrupt();
    return static_cast<uint32_t>(ReadNanos() / 1000u);
}

void SleepMicros(uint32_t micros) {
    PollInterrupt();
    Sleep(micros, true);
}

void PauseMicros(uint32_t micros) {
    Sleep(micros, false);
}

namespace {

void Sleep(uint32_t micros, bool poll) {
    sleptMicros += micros;
    const uint64_t deadline = MonotonicNanos() + uint64_t{micros} * 1000u;
    if (sleepHook) sleepHook(micros);
    if (isVirtual) {
        virtualNanos += uint64_t{micros} * 1000u;
        return;
    }
    // The default timer slack lets the kernel add 50 us to every wake-up; a waiting
    // programmer has nothing to save power for.
    static const bool tightSlack = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)tightSlack;
    const timespec until{static_cast<time_t>(deadline / 1000000000u),
                         static_cast<long>(deadline % 1000000000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
        if (poll) PollInterrupt();
}

} // namespace

void SetSleepHook(void (*hook)(uint32_t micros)) {
    sleepHook = hook;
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

uint64_t SleptMicros() {
    return sleptMicros;
}

uint64_t PeekNanos() {
    if (peekHeld) return heldNanos;
    return isVirtual ? virtualNanos : MonotonicNanos() - realOrigin;
}

void HoldPeek() {
    heldNanos = PeekNanos();
    peekHeld = true;
}

void HoldPeekAt(uint64_t nanos) {
    heldNanos = nanos;
    peekHeld = true;
}

void ReleasePeek() {
    peekHeld = false;
}

bool PeekHeld() {
    return peekHeld;
}

void HoldPeekAtReal(uint64_t realNanos) {
    HoldPeek();
    if (!isVirtual) heldNanos = realNanos > realOrigin ? realNanos - realOrigin : 0;
}

void AdvanceNanos(uint64_t nanos) {
    if (isVirtual) virtualNanos += nanos;
}

} // namespace clockctl
