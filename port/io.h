// The I/O space: inp and outp. Address 0x40 answers like channel 0 of the PC timer (a write
// to its command register 0x43 makes the next read give the low byte); the three
// registers of a parallel port (base, base+1, base+2) are served by the port device attached
// at that base: ppdev, direct or the emulated board. Any other address: a write is dropped
// and a read gives 0xFF. A device is opened at its first access; when that fails, the
// failure is kept (and every access to that base skipped) until ForgetPortFailures(). A port
// lost in the middle of an operation stays lost for the rest of the run.
//
// Every port device with a guard (port/guard.h) is watched while it is open: the guard sees
// each access and each wait announced, and powers the board down should the program die or
// stop with VPP on. Every control or data write to a real port (ppdev, direct) is held against
// the electrical rules first (port/power_rules.h); a write that would break one is not made.
// Either way, and when the guard itself has ended, the board is powered down (VPP off, VCC
// off after it), the operation's further accesses are skipped and PortReady tells why, until
// ForgetPortFailures begins the next operation.
#pragma once

#include <cstdint>
#include <string>

#include "port/guard.h"

// The PC timer's channel 0, which paces every access, and its command register.
constexpr uint16_t kTimerChannel0 = 0x40;
constexpr uint16_t kTimerCommand = 0x43;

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
    // How a guard reaches the port (null: the device has no guard, a test's recorder, say). A
    // device that a guard reaches by descriptor or port I/O is a real port: the interlock
    // holds its writes to the rules.
    GuardReach (*guardReach)(void* context);
    // An adapter that queues commands (the FTDI adapter): `settle` sends what is queued and
    // returns once it is on the pins (false when the adapter was lost on the way); `discard`
    // drops what is queued, and with `purge` what the adapter holds and has not run yet, so
    // that a power-down goes out ahead of it (without: the guard purged it before its own
    // power-down, which must not be cut short); the next write starts from the board at rest.
    // Null for a port whose writes reach the pins as they are made.
    bool (*settle)(void* context) = nullptr;
    void (*discard)(void* context, bool purge) = nullptr;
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
// The name of the device serving `base` (ppdev, direct, virtual, ftdi, gpio); "" for none.
std::string DeviceName(uint16_t base);
void ForgetPortFailures();
// A count that moves whenever a port is closed (or replaced), lost or stopped: who looked a port
// up once (the signal layer, at an operation's first access) holds that answer while it stands.
uint32_t PortChanges();
// Called by a port device inside an access that failed because the port is gone: that access
// and every later one to the device's base are skipped, and PortReady gives `reason`.
void PortLost(void* context, const std::string& reason);

// The program is about to wait `micros` without an access (Delay): the guards are told, and a
// guard found ended stops the operation there.
void AnnounceWait(uint64_t micros);
// Behind an adapter's model (--via) the waveform shows the board's pins at the times the
// adapter sets them, drawn by the model (board/ftdi_model.h, board/gpio_model.h); the port
// layer then draws none of its own. The trace keeps the program's accesses either way.
void WaveformFromModel(bool fromModel);
// Before the program waits for a person (a question, a prompt) or holds a state for a
// countdown: whatever an adapter still queues is sent and on its pins when this returns.
void SettlePorts();
// An operation's timing span opens (before its first access) or closes: the guards watch on
// their own inside it (PortGuard::Operating).
void TimingSpan(bool open);
// Whether any open port's board is powered (VCC or VPP on). Safe in a signal handler.
bool AnyPortPowered();
// A stop signal (Ctrl-Z) in an operation: every powered board is powered down and the
// operation stopped, before the program stops.
void PowerDownForStop();

// What the operation is told when it was stopped with VPP on: by the guard's watchdog, or by a
// stop signal (Ctrl-Z) that powered the board down first.
extern const char kStoppedWithVpp[];
} // namespace portio
