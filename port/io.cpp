// The I/O space behind inp and outp: the PC timer at 0x40, computed from the clock, and the
// parallel ports, each served by the device attached at its base. A device opens at its
// first access and a failure to open is kept until ForgetPortFailures, so a missing port
// costs one attempt per command rather than one per access. A lost port is not tried again in
// the same run: opening it anew would mean a new claim, and the board's state is unknown. A
// port stopped by its guard, its interlock or a stop signal was powered down by them and is
// used again from the next operation on: its state is known.
#include "port/io.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "port/clock.h"
#include "port/interrupt.h"
#include "port/ioports_fence.h"
#include "port/operation.h"
#include "port/ports.h"
#include "port/power_rules.h"
#include "port/realtime.h"
#include "port/trace.h"
#include "port/vcd.h"

namespace {

constexpr uint64_t kTimerHertz = 1193182;

enum class PortState { Closed, Open, Failed, Lost, Stopped };

struct Attachment {
    uint16_t base;
    const PortDevice* device;
    void* context;
    PortState state = PortState::Closed;
    std::string error; // why the last open failed, or how the port was lost or stopped
    bool deviceOpen = false;
    GuardReach reach;
    PortGuard guard;
    // What the registers hold as far as the program wrote them: a device at open rests the
    // control register and leaves the data lines low.
    uint8_t data = 0x00, control = wiring::kRestingControl;
    // After a power-down that cut an operation short, STB may be low and SCLK high with VCC
    // off: ending either would be a clock edge into an unpowered chip. They stay as they are
    // until VCC is on again.
    bool holdPulse = false;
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
volatile std::sig_atomic_t anyPowered = 0;
uint32_t portChanges = 0;     // what portio::PortChanges() gives
bool waveformFromModel = false;

bool Powered(uint8_t control) {
    return wiring::On(control, wiring::VPP) || wiring::On(control, wiring::VCC);
}

bool Real(const Attachment& a) {
    return a.reach.kind == GuardReach::Descriptor || a.reach.kind == GuardReach::PortIo ||
           a.reach.kind == GuardReach::Writer;
}

void CountPowered() {
    bool powered = false;
    for (const Attachment& a : Attachments())
        powered = powered || (a.deviceOpen && Powered(a.control));
    anyPowered = powered ? 1 : 0;
}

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
    if (a.state != PortState::Closed) return false;
    std::string error;
    if (!a.deviceOpen) {
        if (!a.device->open(a.context, &error)) {
            a.state = PortState::Failed;
            a.error = error.empty() ? std::string("Cannot open the port device ") +
                                          a.device->name + "."
                                    : error;
            return false;
        }
        a.deviceOpen = true;
        a.reach = a.device->guardReach ? a.device->guardReach(a.context) : GuardReach{};
        a.data = 0x00;
        a.control = wiring::kRestingControl;
    }
    // The guard, where a device has one, is started once the device is open and again after
    // one that has ended; a port without its guard is not used. Its watchdog runs on the real
    // clock only: on the virtual clock a stopped program stretches no pulse.
    if (GuardEnabled() && a.device->guardReach && a.reach.kind == GuardReach::None) {
        a.state = PortState::Failed;
        a.error = std::string("Cannot use the port device ") + a.device->name +
                  ": the guard that powers the board down if the program is killed cannot "
                  "reach it, so nothing is sent to the board.";
        return false;
    }
    if (!a.guard.Start(a.reach, a.base, a.control, !clockctl::IsVirtual(), &error)) {
        a.state = PortState::Failed;
        a.error = error;
        return false;
    }
    realtime::Prefault(); // the guard shares the program's pages until they are written
    a.state = PortState::Open;
    return true;
}

// What an adapter still queues reaches the pins while the guard still watches; a port whose
// operation was stopped or lost sends nothing more.
void CloseAttachment(Attachment& a) {
    ++portChanges;
    if (a.deviceOpen) {
        if (a.state == PortState::Open && a.device->settle) a.device->settle(a.context);
        if (a.state != PortState::Open && a.device->discard) a.device->discard(a.context, false);
        a.guard.Stop();
        a.device->close(a.context);
    }
    a.deviceOpen = false;
    a.state = PortState::Closed;
    CountPowered();
}

void Record(const Attachment& a, int offset, bool write, uint8_t value) {
    clockctl::HoldPeek(); // one time for the access in the trace and in the VCD file
    TracePortAccess(write, static_cast<uint16_t>(a.base + offset), value);
    if (!waveformFromModel) WaveformPortAccess(write, offset, value);
    clockctl::ReleasePeek();
}

// A control write of the port layer's own, past the guard's word and the interlock: the
// power-down. The guard still learns the value, should the program die in it.
void MakeControl(Attachment& a, uint8_t value) {
    a.guard.Writing(value);
    a.device->writeControl(a.context, value);
    a.guard.Written(value);
    a.control = value;
    Record(a, 2, true, value);
}

// An adapter runs at most one replayed wait (a second) and a USB round trip behind the program.
constexpr uint64_t kSettleMicros = 1100000;

// Sends what an adapter queues and waits until it is on the pins, a wait the guard's watchdog
// is told of; its end counts as an access. An adapter lost on the way has said so (PortLost).
void Settle(Attachment& a) {
    if (!a.device->settle) return;
    a.guard.AnnounceWait(kSettleMicros);
    a.device->settle(a.context);
    a.guard.AnnounceWait(0);
}

// VPP off, and VCC off the rule's time after it. What an adapter still queues or holds belongs
// to the operation this ends and is dropped first, so that the power-down is not sent behind
// it; each of the two writes is on the pins before the wait that follows it. The wait polls no
// interrupt: a Ctrl-C in it would end the program between the two writes.
void PowerDown(Attachment& a) {
    if (a.device->discard) a.device->discard(a.context, true);
    if (!Powered(a.control)) return;
    const uint8_t vppOff = wiring::WithOn(a.control, wiring::VPP, false);
    if (vppOff != a.control) MakeControl(a, vppOff);
    Settle(a);
    PauseMicros(powerrules::kVppOffBeforeVccOffMillis * 1000u);
    MakeControl(a, wiring::WithOn(vppOff, wiring::VCC, false));
    Settle(a);
    CountPowered();
}

// The operation is over for this port: every later access is skipped until the next one.
void StopOperation(Attachment& a, const std::string& reason) {
    ++portChanges;
    a.state = PortState::Stopped;
    a.error = reason;
}

// The guard took the board: its writes, where it could not make them, are made now with the
// times it noted, so the trace and the waveform show the board as it was.
// An adapter's queue is the operation's and is never sent; where the guard could reach the
// adapter it purged the adapter's buffers itself, where it noted its writes the adapter is
// purged when the first of them is made.
void TakenByGuard(Attachment& a) {
    NotedWrite noted[2];
    const int count = a.guard.TakeNoted(noted);
    if (count == 0 && a.device->discard) a.device->discard(a.context, false);
    for (int i = 0; i < count; ++i) {
        clockctl::HoldPeekAtReal(noted[i].realNanos);
        if (i == 0 && a.device->discard) a.device->discard(a.context, true);
        a.device->writeControl(a.context, noted[i].control);
        TracePortAccess(true, static_cast<uint16_t>(a.base + 2), noted[i].control);
        if (!waveformFromModel) WaveformPortAccess(true, 2, noted[i].control);
        clockctl::ReleasePeek();
        a.control = noted[i].control;
    }
    if (count > 0) Settle(a);
    // The guard powered down from what it knew, which was at least as powered as this.
    a.control = wiring::WithOn(wiring::WithOn(a.control, wiring::VPP, false), wiring::VCC, false);
    CountPowered();
    StopOperation(a, portio::kStoppedWithVpp);
}

const char kGuardEnded[] = "the guard that powers the board down if the program is killed has "
                           "ended; the board was powered down";

// The checks before an access: the guard has not taken the board and still runs. False when
// the access must not be made.
bool MayAccess(Attachment& a, int control) {
    if (!a.guard.BeginAccess(control)) {
        TakenByGuard(a);
        return false;
    }
    return true;
}

// After an access: a guard that took the board while it was being made has powered it down
// before the access landed, so the program does it again.
void Accessed(Attachment& a, int control) {
    if (a.guard.EndAccess(control)) return;
    // A guard that could not reach the board noted its power-down instead: the access reached
    // the board before it, and the noted writes are made now at their times.
    if (a.reach.kind == GuardReach::Noted) return TakenByGuard(a);
    NotedWrite ignored[2];
    a.guard.TakeNoted(ignored);
    PowerDown(a);
    StopOperation(a, portio::kStoppedWithVpp);
}

// A write to a real port that would break an electrical rule is not made.
bool Refused(Attachment& a, int offset, uint8_t value) {
    if (!Real(a)) return false;
    const uint8_t data = offset == 0 ? value : a.data;
    const uint8_t control = offset == 2 ? value : a.control;
    const powerrules::WriteRule* rule = powerrules::BrokenBy(a.data, a.control, data, control);
    if (!rule) return false;
    char registers[48];
    std::snprintf(registers, sizeof registers, " (%s %02X after %02X)",
                  offset == 0 ? "data" : "control", value, offset == 0 ? a.data : a.control);
    PowerDown(a);
    StopOperation(a, std::string("refused a port write that would ") + rule->refusal +
                         registers + "; the board was powered down");
    return true;
}

// The byte a write makes while a pulse cut short by a power-down is held (see Attachment): STB
// stays low and SCLK high until a control write brings VCC on, which may end STB's pulse with
// it; the chip was unpowered since, so that pulse is no pulse to it.
uint8_t HeldAfterStop(Attachment& a, int offset, uint8_t value) {
    if (!a.holdPulse) return value;
    if (offset == 2 && wiring::On(value, wiring::VCC)) {
        a.holdPulse = false;
        return value;
    }
    if (offset == 2 && !wiring::On(a.control, wiring::STB))
        return wiring::WithOn(value, wiring::STB, false);
    if (offset == 0 && wiring::On(a.data, wiring::SCLK))
        return wiring::WithOn(value, wiring::SCLK, true);
    return value;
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
    if (a != nullptr) PortAccessStarts();
    if (a == nullptr || !EnsureOpen(*a)) return 0xFF;
    // Only the status register can be read: data and control are written from shadows.
    if (address - a->base != 1) return 0xFF;
    if (!MayAccess(*a, -1)) return 0xFF;
    clockctl::AdvanceNanos(clockctl::kPortAccessNanos);
    const uint8_t value = a->device->readStatus(a->context);
    Accessed(*a, -1);
    if (a->state != PortState::Open) return 0xFF;
    Record(*a, 1, false, value);
    return value;
}

int outp(uint16_t address, int value) {
    PollInterrupt();
    const auto byte = static_cast<uint8_t>(value);
    // Any command word puts the timer's read flip-flop back to the low byte, as on the PC.
    if (address == kTimerCommand) highByteNext = false;
    Attachment* a = FindAddress(address);
    if (a != nullptr) PortAccessStarts();
    if (a == nullptr || !EnsureOpen(*a)) return byte;
    const int offset = address - a->base;
    if (offset == 1) return byte; // the status register takes no writes
    const int control = offset == 2 ? byte : -1;
    if (control >= 0 && !a->guard.Alive()) {
        PowerDown(*a);
        StopOperation(*a, kGuardEnded);
        return byte;
    }
    const uint8_t made = HeldAfterStop(*a, offset, byte);
    if (Refused(*a, offset, made) || !MayAccess(*a, offset == 2 ? made : -1)) return byte;
    clockctl::AdvanceNanos(clockctl::kPortAccessNanos);
    if (offset == 0) {
        a->device->writeData(a->context, made);
        a->data = made;
    } else {
        a->device->writeControl(a->context, made);
        a->control = made;
        CountPowered();
    }
    Accessed(*a, offset == 2 ? made : -1);
    if (a->state != PortState::Open) return byte;
    Record(*a, offset, true, made);
    return byte;
}

namespace portio {

const char kStoppedWithVpp[] =
    "the operation was stopped with the programming voltage on; the board was powered down";

void AttachPort(uint16_t base, const PortDevice* device, void* context) {
    static const bool closeAtExit = [] { return std::atexit(DetachAllPorts) == 0; }();
    (void)closeAtExit;
    if (Attachment* old = FindBase(base)) {
        CloseAttachment(*old);
        if (device == nullptr) {
            std::erase_if(Attachments(), [base](const Attachment& a) { return a.base == base; });
            return;
        }
        old->device = device;
        old->context = context;
        old->error.clear();
        return;
    }
    if (device != nullptr) {
        Attachment a;
        a.base = base;
        a.device = device;
        a.context = context;
        Attachments().push_back(std::move(a));
    }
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

std::string DeviceName(uint16_t base) {
    const Attachment* a = FindBase(base);
    return a ? a->device->name : "";
}

void AllowDirectPorts(bool allow, const std::string& root) {
    directAllowed = allow;
    systemRoot = root;
}

uint32_t PortChanges() {
    return portChanges;
}

void ForgetPortFailures() {
    for (Attachment& a : Attachments()) {
        if (a.state == PortState::Stopped) {
            a.guard.Rearm();
            // A power-down leaves STB and SCLK as they were, so that a pulse under VPP does
            // not end; the next operation leaves them so until VCC is on.
            a.holdPulse = true;
        }
        if (a.state == PortState::Failed || a.state == PortState::Stopped) {
            a.state = PortState::Closed;
            a.error.clear();
        }
    }
}

void PortLost(void* context, const std::string& reason) {
    for (Attachment& a : Attachments())
        if (a.context == context && a.state == PortState::Open) {
            a.state = PortState::Lost;
            ++portChanges;
            a.error = reason;
        }
}

} // namespace portio

namespace portio {

void AnnounceWait(uint64_t micros) {
    for (Attachment& a : Attachments()) {
        if (a.state != PortState::Open) continue;
        a.guard.AnnounceWait(micros);
        if (a.guard.Alive()) continue;
        PowerDown(a);
        StopOperation(a, kGuardEnded);
    }
}

void WaveformFromModel(bool fromModel) {
    waveformFromModel = fromModel;
}

void SettlePorts() {
    for (Attachment& a : Attachments())
        if (a.state == PortState::Open) Settle(a);
}

void TimingSpan(bool open) {
    for (Attachment& a : Attachments())
        a.guard.Operating(open);
}

bool AnyPortPowered() {
    return anyPowered != 0;
}

void PowerDownForStop() {
    for (Attachment& a : Attachments()) {
        if (a.state != PortState::Open || !Powered(a.control)) continue;
        const bool vpp = wiring::On(a.control, wiring::VPP);
        PowerDown(a);
        StopOperation(a, vpp ? kStoppedWithVpp
                             : "the operation was stopped; the board was powered down");
    }
}

} // namespace portio
