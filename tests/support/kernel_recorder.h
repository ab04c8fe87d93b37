// A stand-in for the kernel under the real port devices: it takes the place of the kernel-call
// table while it lives and records every call as a line of text ("open /dev/parport0",
// "PPEXCL", "PPWCONTROL 06", "ioperm 0378 3 1", "outb 037A 06", "inb 0379"). Its records sit
// in memory shared across fork, so the calls of a child process and of the guard it starts
// are seen too, each with its process id and time. A call can be made to fail with an errno,
// or to hang (a process killed in the middle of a write); register reads and writes can be
// passed on to a port device such as the emulated board.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/io.h"
#include "port/kernel_calls.h"

struct RecordedCall {
    int pid;
    int64_t nanos; // CLOCK_MONOTONIC
    std::string text;
};

class KernelRecorder {
  public:
    KernelRecorder();  // installs itself in kernelcalls
    ~KernelRecorder(); // puts the previous table back
    KernelRecorder(const KernelRecorder&) = delete;
    KernelRecorder& operator=(const KernelRecorder&) = delete;

    // The calls whose text starts with `prefix`: the `nth` of them (from 0) fails with
    // `error`, and with `sticky` every later one too (a port that is gone stays gone).
    void FailAt(const std::string& prefix, int nth, int error, bool sticky = false);
    // The `nth` call starting with `prefix` never returns.
    void HangAt(const std::string& prefix, int nth);
    void PassTo(const PortDevice* device, void* context); // register accesses go on to it
    uint8_t status = 0x7F; // what PPRSTATUS and inb answer without a device

    std::vector<RecordedCall> Calls() const;
    // The texts of the calls of process `pid` (0: every process), joined by ", ".
    std::string Texts(int pid = 0) const;
    int Count(const std::string& prefix) const;

  private:
    struct Shared* shared_;
    KernelCalls saved_;
};
