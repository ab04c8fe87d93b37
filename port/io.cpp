// The I/O space behind inp and outp: the PC timer at 0x40, computed from the clock, and the
// parallel ports, each served by the device attached at its base. A device opens at its
// first access and a failure to open is kept until ForgetPortFailures, so a missing port
// costs one attempt per command rather than one per access. A lost port is not tried again in
// the same run: opening it anew would mean a new claim, and the board's state is unknown.
#include "port/io.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "port/clock.h"
#include "port/interrupt.h"
#include "port/ioports_fence.h"
#include "port/ports.h"
#include "port/trace.h"
#include "port/vcd.h"

namespace {

constexpr uint16_t kTimerChannel0 = 0x40;
constexpr uint16_t kTimerCommand = 0x43;
constexpr uint64_t kTimerHertz = 1193182;

enum class PortState { Closed, Open, Failed, Lost };

struct Attachment {
    uint16_t base;
    const PortDevice* device;
    void* context;
    PortState state;
    std::string error; // why the last open failed, or how the port was lost
};

// Kept on the heap and never destroyed, so the exit handler that closes the devices never
// meets a vector already torn down by static destruction.
std::vector<Attachment>& Attachments() {
    static auto* attachments = new std::vector<Attachment>;
    return *attachments;
}

bool directAllowed = false;
std::string systemRoot = "/"; // where /proc/ioports and the kernel's port list are read
bool highByteNext = false;    // the timer's read flip-flop: low byte first

Attachment* FindBase(uint16_t base) {
    for (Attachment& a : Attachments())
        if (a.base == base) return &a;
    return nullptr;
}

Attachment* FindAddress(uint16_t address) {
    for (Attachment& a : Attachments())
        if (address >= a.base && address - a.base <= 2) return &a;
    return nullptr;
}

bool EnsureOpen(Attachment& a) {
    if (a.state == PortState::Open) return true;
    if (a.state == PortState::Failed || a.state == PortState::Lost) return false;
    std::string error;
    if (a.device->open(a.context, &error)) {
        a.state = PortState::Open;
        return true;
    }
    a.state = PortState::Failed;
    a.error =
        error.empty() ? std::string("Cannot open the port device ") + a.device->name + "." : error;
    return false;
}

void CloseAttachment(Attachment& a) {
    if (a.state == PortState::Open || a.state == PortState::Lost) a.device->close(a.context);
    a.state = PortState::Closed;
}

// Channel 0 counts down from 65536 at 1.193182 MHz without pause; read without a latch
// command it gives the low and the high byte of the running count in turn.
uint8_t ReadTimer() {
    clockctl::AdvanceNanos(clockctl::kTimerReadNanos);
    const uint64_t nanos = clockctl::PeekNanos();
    const uint64_t ticks =
        nanos / 1000000000u * kTimerHertz + nanos % 1000000000u * kTimerHertz / 1000000000u;
    const auto count = static_cast<uint16_t>(0u - ticks);
    const bool high = highByteNext;
    highByteNext = !highByteNext;
    return static_cast<uint8_t>(high ? count >> 8 : count & 0xFF);
}

std::string Hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

} // namespace

int inp(uint16_t address) {
    PollInterrupt();
    if (address == kTimerChannel0) return ReadTimer();
    Attachment* a = FindAddress(address);
    if (a == nullptr || !EnsureOpen(*a)) return 0xFF;
    // Only the status register can be read: data and control are written from shadows.
    if (address - a->base != 1) return 0xFF;
    clockctl::AdvanceNanos(clockctl::kPortAccessNanos);
    const uint8_t value = a->device->readStatus(a->context);
    if (a->state == PortState::Lost) return 0xFF;
    clockctl::HoldPeek(); // one time for the access in the trace and in the VCD file
    TracePortAccess(false, address, value);
    WaveformPortAccess(false, address - a->base, value);
    clockctl::ReleasePeek();
    return value;
}

int outp(uint16_t address, int value) {
    PollInterrupt();
    const auto byte = static_cast<uint8_t>(value);
    // Any command word puts the timer's read flip-flop back to the low byte, as on the PC.
    if (address == kTimerCommand) highByteNext = false;
    Attachment* a = FindAddress(address);
    if (a == nullptr || !EnsureOpen(*a)) return byte;
    const int offset = address - a->base;
    if (offset == 1) return byte; // the status register takes no writes
    clockctl::AdvanceNanos(clockctl::kPortAccessNanos);
    if (offset == 0)
        a->device->writeData(a->context, byte);
    else
        a->device->writeControl(a->context, byte);
    if (a->state == PortState::Lost) return byte;
    clockctl::HoldPeek();
    TracePortAccess(true, address, byte);
    WaveformPortAccess(true, offset, byte);
    clockctl::ReleasePeek();
    return byte;
}

namespace portio {

void AttachPort(uint16_t base, const PortDevice* device, void* context) {
    static const bool closeAtExit = [] { return std::atexit(DetachAllPorts) == 0; }();
    (void)closeAtExit;
    if (Attachment* old = FindBase(base)) {
        CloseAttachment(*old);
        if (device == nullptr) {
            std::erase_if(Attachments(), [base](const Attachment& a) { return a.base == base; });
            return;
        }
        *old = Attachment{base, device, context, PortState::Closed, {}};
        return;
    }
    if (device != nullptr)
        Attachments().push_back(Attachment{base, device, context, PortState::Closed, {}});
}

void DetachAllPorts() {
    for (Attachment& a : Attachments())
        CloseAttachment(a);
    Attachments().clear();
}

bool PortReady(uint16_t base, std::string* error) {
    std::string reason;
    if (base > 0xFFFD) {
        reason = "Address " + Hex4(base) +
                 " is no parallel-port base: its registers would lie "
                 "beyond the end of the I/O space.";
    } else if (base < 0x100 && FindBase(base) == nullptr) {
        // The first 256 addresses belong to the PC's own devices (timer, keyboard, DMA):
        // never a printer port, and never to be written to by accident.
        reason = "Address " + Hex4(base) +
                 " is no parallel-port base: the addresses below 0x0100 belong to the "
                 "PC's own devices. Check the port's address in the settings (LPT1..LPT3).";
    } else {
        Attachment* a = FindBase(base);
        FenceAnswer fence{FenceAnswer::Free, "", ""};
        if (a == nullptr && directAllowed && base >= 0x100) {
            fence = CheckDirectRange(base, systemRoot);
            if (fence.verdict == FenceAnswer::KernelPort)
                AttachPort(base, &kPpdevPort, MakePpdevContext(fence.device, base));
            else if (fence.verdict == FenceAnswer::Free)
                AttachPort(base, &kDirectPort, MakeDirectContext(base));
            a = FindBase(base);
        }
        if (fence.verdict == FenceAnswer::Refused)
            reason = fence.message;
        else if (a == nullptr)
            reason = "There is no parallel port at " + Hex4(base) +
                     ": the kernel lists none there. Is the port enabled in the BIOS setup and "
                     "the module parport_pc loaded?";
        else if (EnsureOpen(*a))
            return true;
        else
            reason = a->error;
    }
    if (error != nullptr) *error = reason;
    return false;
}

void AllowDirectPorts(bool allow, const std::string& root) {
    directAllowed = allow;
    systemRoot = root;
}

void ForgetPortFailures() {
    for (Attachment& a : Attachments())
        if (a.state == PortState::Failed) {
            a.state = PortState::Closed;
            a.error.clear();
        }
}

void PortLost(void* context, const std::string& reason) {
    for (Attachment& a : Attachments())
        if (a.context == context && a.state == PortState::Open) {
            a.state = PortState::Lost;
            a.error = reason;
        }
}

} // namespace portio
