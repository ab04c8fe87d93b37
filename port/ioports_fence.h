// The fence before direct port I/O: the kernel's list of claimed I/O ranges (/proc/ioports)
// says whether a base belongs to a driver. Direct I/O bypasses every driver, so a range that
// another driver holds (a serial port at 0x3F8 typed for a printer port) is refused, and one a
// parallel-port driver holds is better served through that driver's ppdev device. Only the
// bus windows that span everything count as free.
#pragma once

#include <cstdint>
#include <string>

struct FenceAnswer {
    enum Verdict { Free, KernelPort, Refused } verdict;
    std::string device;  // KernelPort: the port's /dev/parportN
    std::string message; // Refused: the sentence for the user
};

// "0x0378-0x037A": a port's three registers, as every message about them names them.
std::string RegisterRange(uint16_t base);

// The verdict for the three registers at `base`, from /proc/ioports and the kernel's ports
// (/proc/sys/dev/parport) below `root`.
FenceAnswer CheckDirectRange(uint16_t base, const std::string& root = "/");
