// The I/O space: inp and outp. Address 0x40 answers like channel 0 of the PC timer (a write
// to its command register 0x43 makes the next read give the low byte); the three
// registers of a parallel port (base, base+1, base+2) are served by the port device attached
// at that base: ppdev, direct or the emulated board. Any other address: a write is dropped
// and a read gives 0xFF. A device is opened at its first access; when that fails, the
// failure is kept (and every access to that base skipped) until ForgetPortFailures().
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
// when it cannot be opened or nothing serves that base. With direct ports allowed (the
// programs allow them, tests do not), a base >= 0x100 that has no device gets `direct`.
bool PortReady(uint16_t base, std::string* error);
void AllowDirectPorts(bool allow);
void ForgetPortFailures();
} // namespace portio
