// The guard: a small process started when a real port is opened, which powers the board down
// if the program dies without doing so itself (SIGKILL, an abort, the out-of-memory killer).
// It learns the last control value from a page shared with the program and notices the
// program's end as the end of a pipe that only the program can write to. It must act with the
// few calls that are safe in a child forked from a program with threads, so it does nothing
// but wait, write two control values and leave.
#pragma once

#include <cstdint>
#include <string>

#include "port/wiring.h"

// Guards are started only where the program drives real hardware; tests of the port devices
// and the emulated board leave them off.
void EnableGuard(bool enable);

// How the guard writes a control value to a port that is not a parallel port's register (an
// adapter): `fd` is the descriptor it shares with the program. It must do no more than plain
// system calls (see above).
using GuardWriter = void (*)(int fd, uint8_t control);

class PortGuard {
  public:
    // Starts the guard for a port just opened with `control` on it: `fd` is the open ppdev
    // descriptor, which the guard shares (and so the claim), or -1 for direct I/O at `base`,
    // for which the guard takes its own port permission. With a `writer` the guard writes
    // through it on `fd` instead. True at once when guards are off; false, with the reason in
    // `error`, when no guard could be started.
    bool Start(int fd, uint16_t base, uint8_t control, std::string* error,
               GuardWriter writer = nullptr);
    bool Running() const { return pid_ > 0; }
    void Writing(uint8_t control); // before a control write
    void Written(uint8_t control); // after it reached the port
    // The port is being closed: the guard leaves without touching it.
    void Stop();

  private:
    struct GuardPage* page_ = nullptr;
    int pid_ = -1;
    int lifeline_ = -1; // the pipe's write end, held by the program alone
};
