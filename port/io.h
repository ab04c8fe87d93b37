// The I/O space: inp and outp. Address 0x40 answers like channel 0 of the PC timer (a write
// to its command register 0x43 makes the next read give the low byte); the three
// registers of a parallel port (base, base+1, base+2) are served by the port device attached
// at that base: ppdev, direct or the emulated board. Any other address: a write is dropped
// and a read gives 0xFF. A device is opened at its first access; when that fails, the
// failure is kept (and every access to that base skipped) until ForgetPortFailures(). A port
// lost in the middle of an operation stays lost for the rest of the run.
#pragma once

#include <cstdint>
#include <string>

int inp(uint16_t address);
int outp(uint16_t address, int value);

// One parallel-port device: five functions and a name. `open` fills `error` with a sentence
// for the user (what failed, the system's reason, the usual remedy) and returns false.
struct PortDevice {
    const char* name;
    bool (*open)(void* context, std::string* error);
    void (*close)(void* context);
    void (*writeData)(void* context, uint8_t value);
    void (*writeControl)(void* context, uint8_t value);
    uint8_t (*readStatus)(void* context);
};

namespace portio {
void AttachPort(uint16_t base, const PortDevice* device, void* context);
void DetachAllPorts(); // closes the open ones
// True when the device at `base` is open or opens now; false (with the reason for the user)
// when it cannot be opened, has been lost, or nothing serves that base. With direct ports
// allowed (the programs allow them, tests do not), a base >= 0x100 that has no device is
// looked up in `root`/proc/ioports first: a parallel port of the kernel's gets `ppdev`, a base
// no driver claims gets `direct`, and one another driver owns is refused.
bool PortReady(uint16_t base, std::string* error);
void AllowDirectPorts(bool allow, const std::string& root = "/");
void ForgetPortFailures();
// Called by a port device inside an access that failed because the port is gone: that access
// and every later one to the device's base are skipped, and PortReady gives `reason`.
void PortLost(void* context, const std::string& reason);
} // namespace portio
