// The FTDI MPSSE adapter as a parallel-port device. Each register write becomes one command
// that sets the pins of its bus (the data byte on ACBUS, the control lines on ADBUS; see
// port/adapter_wiring.h), queued on the host and sent in one USB transfer at the next read,
// after the program has waited a millisecond or more, when the queue is long, when VCC goes
// off, and before the program waits for a person.
//
// Timing. The system times every pulse and settling wait on the host's clock, by the space
// between two accesses. Sent as they happen, two writes would reach the pins after USB delays
// of their own, and a 10 ms pulse could come out shorter. So every command is preceded in
// the stream by clock pulses without data for as long as the program let pass since its
// previous access (at one microsecond per pulse, rounded up); the engine runs them after the
// commands before them, so the space between two writes at the pins is at least the space
// the program left, whatever the USB transfers do. Only the time the board spends powered is
// replayed, and at most a second of it at once: no wait the system makes is longer, and a
// person answering a question between two powered accesses must not hold the adapter for
// minutes. The adapter therefore runs up to one wait behind the program; a read waits for it.
// After a read the engine is known to have run everything before it, so the wait since then
// is not played again: it has already passed at the pins.
//
// A power-down that cuts an operation short (the interlock's, a stop's, the guard's) drops
// what is queued and purges the adapter's buffers first, so that it is not sent behind the
// rest of the operation; a USB error sends the power-down as a transfer of its own before the
// adapter is given up. Nothing queued is ever sent after that.
#include <cerrno>
#include <cstring>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <vector>

#include "port/adapter_wiring.h"
#include "port/adapters.h"
#include "port/clock.h"
#include "port/ftdi_calls.h"
#include "port/ftdi_mpsse.h"
#include "port/guard.h"
#include "port/kernel_calls.h"

namespace {

constexpr int kVendor = 0x0403;
struct Product {
    int id;
    const char* name;
};
constexpr Product kProducts[] = {{0x6014, "FT232H"}, {0x6010, "FT2232H"}};

// Channel A's bulk OUT endpoint, which libftdi opens for INTERFACE_A; the guard writes there.
constexpr unsigned char kOutEndpoint = 0x02;

constexpr uint64_t kMaxReplayNanos = 1000000000;
constexpr uint64_t kFlushGapNanos = 1000000;
constexpr size_t kQueueLimit = 4096;
// A read is answered once the engine has run everything before it: at most the longest
// replayed wait, then the USB round trip.
constexpr uint64_t kAnswerNanos = kMaxReplayNanos + 4000000000u;

struct FtdiContext {
    std::string serial;
    uint16_t base;
    ftdi_context* ftdi = nullptr;
    const char* product = "";
    int usbFd = -1;
    std::vector<uint8_t> queue;
    uint64_t markNanos = 0;                    // when the previous access returned
    uint8_t control = wiring::kRestingControl; // the control value on the pins
    bool inStep = false; // the engine has run everything sent: the wait since is not replayed
    bool lost = false;   // a transfer failed: nothing more is sent
};

std::vector<FtdiContext*>& Contexts() {
    static auto* contexts = new std::vector<FtdiContext*>;
    return *contexts;
}

std::string LibftdiSays(FtdiContext* c) {
    const char* text = ftdicalls.errorString(c->ftdi);
    return std::string("libftdi: ") + (text && *text ? text : "no reason given");
}

std::string Which(const FtdiContext* c) {
    return c->serial.empty() ? std::string("no FT232H (USB 0403:6014) or FT2232H (0403:6010)")
                             : "no FT232H or FT2232H with serial number " + c->serial;
}

// The sentence for a failed ftdi_usb_open_desc, by libftdi's code.
std::string OpenFailure(FtdiContext* c, int code) {
    switch (code) {
    case -3:
        return "No FTDI adapter found: " + Which(c) +
               " is plugged in. Check the cable; lsusb lists the adapter as "
               "\"Future Technology Devices\".";
    case -4:
    case -8:
        return "Cannot open the FTDI adapter: not permitted (" + LibftdiSays(c) +
               "). Install the udev rule 60-morvenix-ftdi.rules (the Debian package does), be "
               "in the group plugdev (log in again after joining it), then plug the adapter in "
               "again.";
    case -5:
        return "Cannot claim the FTDI adapter: it is busy (" + LibftdiSays(c) +
               "). Another program has it open, or the kernel's serial driver ftdi_sio holds "
               "it: close the other program, or unload the driver (sudo rmmod ftdi_sio).";
    default:
        return "Cannot open the FTDI adapter: " + LibftdiSays(c) + " (" + std::to_string(code) +
               ").";
    }
}

void Disconnect(FtdiContext* c) {
    ftdicalls.close(c->ftdi);
    ftdicalls.destroy(c->ftdi);
    c->ftdi = nullptr;
    c->usbFd = -1;
    c->queue.clear();
}

bool SendQueue(FtdiContext* c) {
    if (c->lost) return false;
    size_t sent = 0;
    while (sent < c->queue.size()) {
        const int n = ftdicalls.write(c->ftdi, c->queue.data() + sent,
                                      static_cast<int>(c->queue.size() - sent));
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    c->queue.clear();
    return true;
}

// Reads `size` answer bytes, waiting for the engine to reach the commands that give them.
bool ReadAnswer(FtdiContext* c, uint8_t* bytes, int size) {
    const uint64_t start = clockctl::PeekNanos();
    int got = 0;
    // Each empty read lasts the adapter's latency (a millisecond) on the real device; the
    // count keeps a model that never answers from holding the program.
    for (int attempt = 0; got < size && attempt < 10000; attempt++) {
        const int n = ftdicalls.read(c->ftdi, bytes + got, size - got);
        if (n < 0) return false;
        got += n;
        if (clockctl::PeekNanos() - start > kAnswerNanos) break;
    }
    return got == size;
}

void Append(FtdiContext* c, std::initializer_list<uint8_t> bytes) {
    c->queue.insert(c->queue.end(), bytes);
}

// The rest at open: ADBUS before the serial engine's set-up, so that the lines are driven at
// rest as early as can be; then the clock that times the waits, and the probe that shows the
// engine is there and in step.
bool SetUpEngine(FtdiContext* c, std::string* error) {
    const auto fail = [c, error](const char* what) {
        *error = std::string("Cannot set up the FTDI adapter ") + what + ": " + LibftdiSays(c) +
                 ". Unplug it and plug it in again.";
        return false;
    };
    if (ftdicalls.reset(c->ftdi) < 0) return fail("(reset)");
    // The answer of a read leaves the adapter at once (kSendImmediate); the timer only sends
    // what little might be left, so it is kept short.
    if (ftdicalls.setLatency(c->ftdi, 1) < 0) return fail("(latency timer)");
    if (ftdicalls.setBitmode(c->ftdi, 0, BITMODE_RESET) < 0) return fail("(bit mode)");
    if (ftdicalls.setBitmode(c->ftdi, 0, BITMODE_MPSSE) < 0) return fail("for MPSSE");
    if (ftdicalls.flush(c->ftdi) < 0) return fail("(buffers)");
    using adapter::Bus;
    Append(c, {mpsse::kSetLow,
               adapter::FtdiPinsFor(Bus::ADBUS, wiring::Register::Control, wiring::kRestingControl),
               adapter::FtdiDirection(Bus::ADBUS)});
    Append(c, {mpsse::kSetHigh, adapter::FtdiPinsFor(Bus::ACBUS, wiring::Register::Data, 0),
               adapter::FtdiDirection(Bus::ACBUS)});
    Append(c, {mpsse::kDivideBy5Off, mpsse::kAdaptiveOff, mpsse::kThreePhaseOff,
               mpsse::kLoopbackOff, mpsse::kClockDivisor, mpsse::kDivisor & 0xFF,
               mpsse::kDivisor >> 8, mpsse::kSyncProbe, mpsse::kSendImmediate});
    if (!SendQueue(c)) return fail("(write)");
    uint8_t answer[2] = {0, 0};
    if (!ReadAnswer(c, answer, 2) || answer[0] != mpsse::kBadCommand ||
        answer[1] != mpsse::kSyncProbe) {
        *error = std::string("The FTDI adapter (") + c->product +
                 ") does not answer as an MPSSE engine. Unplug it and plug it in again.";
        return false;
    }
    c->control = wiring::kRestingControl;
    c->markNanos = clockctl::PeekNanos();
    return true;
}

bool Connect(FtdiContext* c, std::string* error) {
    c->ftdi = ftdicalls.create();
    if (c->ftdi == nullptr) {
        *error = "Cannot use the FTDI adapter: libftdi could not start its USB library.";
        return false;
    }
    int result = ftdicalls.setInterface(c->ftdi, INTERFACE_A);
    // The next product only while none of the one before is plugged in (-3).
    for (const Product& p : kProducts) {
        if (result < 0 && result != -3) break;
        result = ftdicalls.open(c->ftdi, kVendor, p.id, c->serial.c_str());
        c->product = p.name;
        if (result == 0) break;
    }
    if (result < 0) {
        *error = OpenFailure(c, result);
        ftdicalls.destroy(c->ftdi);
        c->ftdi = nullptr;
        return false;
    }
    if (!SetUpEngine(c, error)) {
        Disconnect(c);
        return false;
    }
    c->usbFd = ftdicalls.usbDescriptor(c->ftdi);
    if (c->usbFd < 0 && !ftdicalls.inProgram) {
        *error = std::string("Cannot use the FTDI adapter (") + c->product +
                 "): its USB device file (/dev/bus/usb/...) is not among the program's open "
                 "files, so the guard that powers the board down if the program is killed could "
                 "not reach it. Nothing was sent to the board. Unplug the adapter and plug it in "
                 "again; if that does not help, report it with the output of lsusb -t.";
        Disconnect(c);
        return false;
    }
    c->lost = false;
    c->inStep = true; // the probe's answer came after everything the set-up sent
    return true;
}

uint8_t ControlPins(uint8_t control) {
    return adapter::FtdiPinsFor(adapter::Bus::ADBUS, wiring::Register::Control, control);
}

mpsse::PowerDownStream PowerDownFrom(uint8_t vppOff, uint8_t allOff) {
    return mpsse::PowerDownCommands(ControlPins(vppOff), ControlPins(allOff),
                                    adapter::FtdiDirection(adapter::Bus::ADBUS));
}

// The guard's transfers go through the usbfs descriptor it shares with the program (the claim
// on the interface is that file's) as plain ioctls: the guard runs no libusb.
void GuardBulk(int fd, uint8_t* bytes, unsigned size) {
    usbdevfs_bulktransfer bulk{};
    bulk.ep = kOutEndpoint;
    bulk.len = size;
    bulk.timeout = 1000;
    bulk.data = bytes;
    while (kernelcalls.ioctl(fd, USBDEVFS_BULK, &bulk) < 0 && errno == EINTR) {
    }
}

// One control value on the pins.
void GuardWriteFtdi(int fd, uint8_t control) {
    uint8_t command[3] = {mpsse::kSetLow, ControlPins(control),
                          adapter::FtdiDirection(adapter::Bus::ADBUS)};
    GuardBulk(fd, command, sizeof command);
}

// The guard's power-down: the adapter's buffers purged, so that nothing the program sent
// before runs after it, then VPP off, the engine's 3 ms and VCC off in one bulk transfer.
void GuardPowerDownFtdi(int fd, uint8_t vppOff, uint8_t allOff) {
    for (const uint16_t which : {mpsse::kPurgeOne, mpsse::kPurgeOther}) {
        usbdevfs_ctrltransfer purge{};
        purge.bRequestType = mpsse::kVendorOut;
        purge.bRequest = mpsse::kResetRequest;
        purge.wValue = which;
        purge.wIndex = mpsse::kInterfaceAIndex;
        purge.timeout = 1000;
        while (kernelcalls.ioctl(fd, USBDEVFS_CONTROL, &purge) < 0 && errno == EINTR) {
        }
    }
    mpsse::PowerDownStream stream = PowerDownFrom(vppOff, allOff);
    GuardBulk(fd, stream.bytes, sizeof stream.bytes);
}

bool Open(void* context, std::string* error) {
    auto* c = static_cast<FtdiContext*>(context);
    return c->ftdi != nullptr || Connect(c, error);
}

// The guard shares the usbfs descriptor, and with it the claim on the interface. Behind the
// model (--via) the adapter lives in the program: the guard notes its power-down.
GuardReach Reach(void* context) {
    const int fd = static_cast<FtdiContext*>(context)->usbFd;
    if (fd >= 0) return GuardReach{GuardReach::Writer, fd, GuardWriteFtdi, GuardPowerDownFtdi};
    if (ftdicalls.inProgram) return GuardReach{GuardReach::Noted, -1};
    return GuardReach{};
}

bool Powered(uint8_t control) {
    return wiring::On(control, wiring::VCC) || wiring::On(control, wiring::VPP);
}

// A transfer failed. What is queued is dropped; a board that may be powered gets its power-down
// as a transfer of its own (the adapter may still be there, and only the one transfer failed),
// and the message says whether it went out. Nothing is sent after it.
void Lost(FtdiContext* c, const std::string& reason) {
    c->queue.clear();
    std::string end = "Nothing more was sent to the board";
    if (Powered(c->control) && !c->lost) {
        const uint8_t vppOff = wiring::WithOn(c->control, wiring::VPP, false);
        const mpsse::PowerDownStream down =
            PowerDownFrom(vppOff, wiring::WithOn(vppOff, wiring::VCC, false));
        ftdicalls.flush(c->ftdi);
        const int n = static_cast<int>(sizeof down.bytes);
        if (ftdicalls.write(c->ftdi, down.bytes, n) == n) {
            c->control = wiring::kRestingControl;
            end = "Its power-down (VPP off, VCC off 3 ms later) was sent to it on its own, and "
                  "nothing more";
        } else {
            end = "Its power-down could not be sent either: the board may still be powered, so "
                  "switch the board's supply off or unplug the adapter. Nothing more was sent";
        }
    }
    c->lost = true;
    portio::PortLost(c, "Lost the FTDI adapter (" + std::string(c->product) +
                            ") in the middle of an operation: " + reason + ". " + end +
                            ", so the operation is incomplete (a chip may be partly written or "
                            "erased). Check the adapter and its cable, then start the program "
                            "again.");
}

// The wait for the time since the previous access, when the board was powered through it.
void AppendGap(FtdiContext* c, uint64_t now) {
    const bool inStep = c->inStep;
    c->inStep = false;
    if (inStep || !Powered(c->control)) return;
    uint64_t gap = now - c->markNanos;
    if (gap > kMaxReplayNanos) gap = kMaxReplayNanos;
    mpsse::AppendWait(c->queue, (gap + mpsse::kNanosPerClock - 1) / mpsse::kNanosPerClock);
}

bool Settle(void* context);

void QueueSet(FtdiContext* c, wiring::Register reg, uint8_t value) {
    if (c->lost) return;
    const uint64_t now = clockctl::PeekNanos();
    const bool waited = now - c->markNanos >= kFlushGapNanos;
    AppendGap(c, now);
    const adapter::Bus bus = adapter::BusOf(reg);
    Append(c, {bus == adapter::Bus::ADBUS ? mpsse::kSetLow : mpsse::kSetHigh,
               adapter::FtdiPinsFor(bus, reg, value), adapter::FtdiDirection(bus)});
    // The end of a power-down is on the pins before the operation counts as over.
    const bool poweredDown = reg == wiring::Register::Control && Powered(c->control) &&
                             !Powered(value);
    if (reg == wiring::Register::Control) c->control = value;
    if (poweredDown) {
        Settle(c);
        return;
    }
    if ((waited || c->queue.size() >= kQueueLimit) && !SendQueue(c)) Lost(c, LibftdiSays(c));
    c->markNanos = clockctl::PeekNanos();
}

void WriteData(void* context, uint8_t value) {
    QueueSet(static_cast<FtdiContext*>(context), wiring::Register::Data, value);
}

void WriteControl(void* context, uint8_t value) {
    QueueSet(static_cast<FtdiContext*>(context), wiring::Register::Control, value);
}

uint8_t ReadStatus(void* context) {
    auto* c = static_cast<FtdiContext*>(context);
    if (c->lost) return 0xFF;
    AppendGap(c, clockctl::PeekNanos());
    const adapter::Bus bus = adapter::BusOf(wiring::Register::Status);
    Append(c, {bus == adapter::Bus::ADBUS ? mpsse::kReadLow : mpsse::kReadHigh,
               mpsse::kSendImmediate});
    uint8_t pins = 0;
    if (!SendQueue(c)) {
        Lost(c, LibftdiSays(c));
        return 0xFF;
    }
    if (!ReadAnswer(c, &pins, 1)) {
        Lost(c, "it did not answer a read of its pins");
        return 0xFF;
    }
    c->markNanos = clockctl::PeekNanos();
    c->inStep = true;
    return static_cast<uint8_t>(wiring::kIdleStatus |
                                adapter::RegisterFromFtdi(bus, wiring::Register::Status, pins));
}

// Everything queued, and a read whose answer comes once the engine has run it all: of the bus
// that carries no input, so that it reads nothing the program did not ask for.
bool Settle(void* context) {
    auto* c = static_cast<FtdiContext*>(context);
    if (c->ftdi == nullptr || c->lost) return false;
    if (c->queue.empty() && c->inStep) return true;
    static_assert(adapter::BusOf(wiring::Register::Status) == adapter::Bus::ADBUS);
    Append(c, {mpsse::kReadHigh, mpsse::kSendImmediate});
    uint8_t pins = 0;
    if (!SendQueue(c)) {
        Lost(c, LibftdiSays(c));
        return false;
    }
    if (!ReadAnswer(c, &pins, 1)) {
        Lost(c, "it did not answer a read of its pins");
        return false;
    }
    c->markNanos = clockctl::PeekNanos();
    c->inStep = true;
    return true;
}

void Discard(void* context, bool purge) {
    auto* c = static_cast<FtdiContext*>(context);
    c->queue.clear();
    if (purge && c->ftdi != nullptr && !c->lost && ftdicalls.flush(c->ftdi) < 0)
        Lost(c, LibftdiSays(c));
    c->control = wiring::kRestingControl;
    c->inStep = false;
    c->markNanos = clockctl::PeekNanos();
}

// The port layer has sent what it meant to before it closes (the end of the power-down); what
// is still queued here belongs to an operation that was cut short, and is never sent.
void Close(void* context) {
    auto* c = static_cast<FtdiContext*>(context);
    if (c->ftdi == nullptr) return;
    Disconnect(c);
}

} // namespace

const PortDevice kFtdiPort{"ftdi", Open,  Close,  WriteData, WriteControl,
                           ReadStatus, Reach, Settle, Discard};

void* MakeFtdiContext(const std::string& serial, uint16_t base) {
    auto* context = new FtdiContext{serial, base};
    Contexts().push_back(context);
    return context;
}
