// The guard: a small process started when a port device is opened, which powers the board down
// when the program no longer can: when it dies without doing so itself (SIGKILL, an abort, the
// out-of-memory killer), and as a watchdog when VPP has stayed on past the wait the program
// announced (a program stopped by SIGSTOP or a debugger, or hung). It learns the control value
// and the time of every access from a page shared with the program, and notices the program's
// end as the end of a socket only the program holds. It must act with the few calls that are
// safe in a child forked from a program with threads, so it does nothing but wait, write two
// control values and leave.
#pragma once

#include <cstdint>
#include <string>

#include "port/wiring.h"

// Guards are started only where the programs run; tests of the port devices and the emulated
// board leave them off unless they test the guard.
void EnableGuard(bool enable);
bool GuardEnabled();

// How the guard writes a control value to a port that is not a parallel port's register (an
// adapter): `fd` is the descriptor it shares with the program. It must do no more than plain
// system calls (see above).
using GuardWriter = void (*)(int fd, uint8_t control);
// How the guard powers down an adapter that queues commands (the FTDI adapter): all of the
// power-down at once, `vppOff` then `allOff`, with VPP off at the pins at least the rule's
// time before VCC off, ahead of anything the adapter still holds. Plain system calls only.
using GuardPowerDown = void (*)(int fd, uint8_t vppOff, uint8_t allOff);

// How the guard reaches the port once the program does not: through the ppdev descriptor it
// shares with the program (and so the claim), by port I/O at the base, through an adapter's
// writer on the descriptor it shares, or not at all: the emulated board lives in the program,
// so the guard notes the writes it would make, with their times, and the program makes them
// when it runs again.
struct GuardReach {
    enum Kind : uint8_t { None, Descriptor, PortIo, Writer, Noted } kind = None;
    int fd = -1;                  // Descriptor, Writer: the descriptor shared with the program
    GuardWriter writer = nullptr; // Writer: how a control value reaches the adapter's pins
    GuardPowerDown powerDown = nullptr; // Writer: the whole power-down in one, where it must be
};

// A control write the guard noted for a board it cannot reach, at CLOCK_MONOTONIC `realNanos`.
struct NotedWrite {
    uint8_t control;
    uint64_t realNanos;
};

// VPP may stay on this much longer than the wait the program announced before the guard takes
// the board from a program that has stopped making accesses.
constexpr uint64_t kWatchdogMarginNanos = 20000000;

class PortGuard {
  public:
    // Starts the guard for a port just opened with `control` on it; with `watch` it also acts as
    // the watchdog (the program runs on the real clock, on which a stopped program stretches a
    // pulse). True at once when guards are off or the reach is None; false, with the reason in
    // `error`, when no guard could be started.
    bool Start(const GuardReach& reach, uint16_t base, uint8_t control, bool watch,
               std::string* error);
    bool Running() const { return pid_ > 0; }

    // Around every access to the port: `control` is the value written to the control register,
    // -1 for any other access. BeginAccess is false when the guard has powered the board down:
    // the access must not be made. EndAccess is false when the guard powered the board down
    // while the access was being made (its write may have come after the guard's).
    bool BeginAccess(int control);
    bool EndAccess(int control);
    // Around a control write of the port layer's own power-down, which goes on whatever the
    // guard did: the guard learns the value, should the program die in the middle of it.
    void Writing(uint8_t control);
    void Written(uint8_t control);
    // The program is about to wait this long without an access.
    void AnnounceWait(uint64_t micros);
    // Inside an operation's timing span (from before its first access) the guard looks at the
    // page every few milliseconds on its own, so that VPP switched on costs the program no word
    // to it (a system call that wakes another process).
    void Operating(bool on);
    // False once the guard process has ended (killed, say) while the program lives.
    bool Alive();
    // The writes the guard noted (Noted reach) and the program has not made yet; at most two.
    int TakeNoted(NotedWrite out[2]);
    // After the board was powered down and the operation failed: a new operation may begin.
    // Leaves a guard that has ended stopped, so that the next open starts another.
    void Rearm();
    // The port is being closed: the guard leaves without touching it.
    void Stop();

  private:
    // The watchdog's deadline moved to `deadline`: a guard asleep until a later one is woken.
    void DeadlineMoved(uint64_t deadline);

    struct GuardPage* page_ = nullptr;
    uint64_t guardWakes_ = 0; // the latest deadline the guard may be asleep until
    int pid_ = -1;
    int lifeline_ = -1; // the program's end of the socket, held by the program alone
    bool operating_ = false;
};
