// GPIO lines through libgpiod as a parallel-port device: the eight data lines and the four
// control lines are two requests of outputs, so that a register write is one call that sets
// its lines together, and ACK is an input. Each call reaches the kernel at once: the waits are
// the program's own, timed on the host's clock as for a parallel port, with only the kernel's
// call in between.
//
// What the kernel does with lines whose request ends (the program closes them, or dies and
// the guard that shares the control lines' request ends too) depends on the GPIO driver: many
// keep the last value, others (the Raspberry Pi's, gpio-sim) make the line an input again,
// left to its pull resistor. The program therefore holds its requests for the whole run,
// drives the board's rest before it lets go, and the README's recipe puts pull resistors on
// AUTOFEED and INIT that keep the board at rest while nothing drives them.
#include <cerrno>
#include <cstring>
#include <linux/gpio.h>
#include <vector>

#include "port/adapter_wiring.h"
#include "port/adapters.h"
#include "port/clock.h"
#include "port/gpio_calls.h"
#include "port/guard.h"
#include "port/kernel_calls.h"
#include "port/power_rules.h"

namespace {

constexpr const char* kConsumer = "morvenix";
constexpr int kData = adapter::GpioCount(wiring::Register::Data);
constexpr int kControl = adapter::GpioCount(wiring::Register::Control);
static_assert(kData + kControl + 1 == adapter::kGpioLines.size());
static_assert(adapter::kGpioLines.back().line.reg == wiring::Register::Status);

struct GpioContext {
    GpioLines lines;
    uint16_t base;
    gpiod_chip* chip = nullptr;
    gpiod_line_bulk data{};
    gpiod_line_bulk control{};
    gpiod_line* ack = nullptr;
    bool dataHeld = false, controlHeld = false, ackHeld = false; // requested
    int controlFd = -1;
    uint8_t controlValue = wiring::kRestingControl; // as last set
    bool lost = false;                         // a call failed: nothing more is set
};

std::vector<GpioContext*>& Contexts() {
    static auto* contexts = new std::vector<GpioContext*>;
    return *contexts;
}

// The levels of a register's lines, in the order of their request.
std::vector<int> LevelsOf(wiring::Register reg, uint8_t value) {
    std::vector<int> levels;
    for (const adapter::GpioLine& g : adapter::kGpioLines)
        if (g.line.reg == reg) levels.push_back(adapter::LevelOf(g.line, value) ? 1 : 0);
    return levels;
}

std::string Reason(int error) {
    std::string text = std::strerror(error);
    switch (error) {
    case EACCES:
    case EPERM:
        return text + ". Is your user in the group gpio (or allowed /dev/gpiochipN by a udev "
                      "rule)?";
    case EBUSY:
        return text + ". Another program or a kernel driver holds a line: gpioinfo lists "
                      "each line's user.";
    default:
        return text + ".";
    }
}

void ReleaseAll(GpioContext* c) {
    if (c->ackHeld) {
        gpiod_line_bulk one;
        gpiod_line_bulk_init(&one);
        gpiod_line_bulk_add(&one, c->ack);
        gpiocalls.release(&one);
    }
    if (c->controlHeld) gpiocalls.release(&c->control);
    if (c->dataHeld) gpiocalls.release(&c->data);
    gpiocalls.closeChip(c->chip);
    c->chip = nullptr;
    c->ack = nullptr;
    c->dataHeld = c->controlHeld = c->ackHeld = false;
    c->controlFd = -1;
}

// The lines by their keys, one at a time, so that a missing one is named.
bool GetLines(GpioContext* c, std::string* error) {
    gpiod_line_bulk_init(&c->data);
    gpiod_line_bulk_init(&c->control);
    for (size_t i = 0; i < adapter::kGpioLines.size(); i++) {
        const adapter::GpioLine& g = adapter::kGpioLines[i];
        unsigned offset = c->lines.offsets[i];
        gpiod_line_bulk one;
        gpiod_line_bulk_init(&one);
        if (gpiocalls.getLines(c->chip, &offset, 1, &one) != 0) {
            *error = "The GPIO chip " + c->lines.chip + " has no line " + std::to_string(offset) +
                     " (" + g.key + ", for " + adapter::PortLineName(g.line) +
                     "): " + std::strerror(errno) + ". gpioinfo " + c->lines.chip +
                     " lists its lines.";
            return false;
        }
        gpiod_line* line = gpiod_line_bulk_get_line(&one, 0);
        if (g.line.reg == wiring::Register::Data) gpiod_line_bulk_add(&c->data, line);
        if (g.line.reg == wiring::Register::Control) gpiod_line_bulk_add(&c->control, line);
        if (g.line.reg == wiring::Register::Status) c->ack = line;
    }
    return true;
}

bool Request(GpioContext* c, std::string* error) {
    const auto fail = [c, error](const char* which) {
        *error = "Cannot request the GPIO lines " + std::string(which) + " of " + c->lines.chip +
                 ": " + Reason(errno);
        return false;
    };
    // The lines become outputs at the levels the board rests at, never at others first.
    const std::vector<int> data = LevelsOf(wiring::Register::Data, 0);
    int dataFd = -1;
    if (gpiocalls.requestOutputs(&c->data, kConsumer, data.data(), &dataFd) != 0)
        return fail("D0-D7");
    c->dataHeld = true;
    const std::vector<int> control = LevelsOf(wiring::Register::Control, wiring::kRestingControl);
    if (gpiocalls.requestOutputs(&c->control, kConsumer, control.data(), &c->controlFd) != 0)
        return fail("STROBE, AUTOFEED, INIT and SELECT IN");
    c->controlHeld = true;
    if (c->controlFd < 0 && !gpiocalls.inProgram) {
        *error = "Cannot use the GPIO lines of " + c->lines.chip +
                 ": the request of STROBE, AUTOFEED, INIT and SELECT IN gave no descriptor, so "
                 "the guard that powers the board down if the program is killed could not reach "
                 "them. Nothing was sent to the board beyond its rest.";
        return false;
    }
    if (gpiocalls.requestInput(c->ack, kConsumer) != 0) return fail("ACK");
    c->ackHeld = true;
    return true;
}

bool Connect(GpioContext* c, std::string* error) {
    c->chip = gpiocalls.openChip(c->lines.chip.c_str());
    if (c->chip == nullptr) {
        *error = "Cannot open the GPIO chip " + c->lines.chip + ": " + Reason(errno) +
                 " gpiodetect lists the chips.";
        return false;
    }
    c->lost = false;
    c->controlValue = wiring::kRestingControl;
    if (GetLines(c, error) && Request(c, error)) return true;
    ReleaseAll(c);
    return false;
}

// The guard's write: the control lines' values through the request's descriptor, which it
// shares with the program, as the one ioctl libgpiod would make.
void GuardWriteGpio(int fd, uint8_t control) {
    gpiohandle_data values{};
    int i = 0;
    for (const int level : LevelsOf(wiring::Register::Control, control))
        values.values[i++] = static_cast<uint8_t>(level);
    while (kernelcalls.ioctl(fd, GPIOHANDLE_SET_LINE_VALUES_IOCTL, &values) < 0 && errno == EINTR) {
    }
}

bool Open(void* context, std::string* error) {
    auto* c = static_cast<GpioContext*>(context);
    return c->chip != nullptr || Connect(c, error);
}

// The guard shares the control lines' request, and sets them through its descriptor. Behind
// the model (--via) the lines live in the program: the guard notes its power-down.
GuardReach Reach(void* context) {
    const int fd = static_cast<GpioContext*>(context)->controlFd;
    if (fd >= 0) return GuardReach{GuardReach::Writer, fd, GuardWriteGpio};
    if (gpiocalls.inProgram) return GuardReach{GuardReach::Noted, -1};
    return GuardReach{};
}

bool SetControl(GpioContext* c, uint8_t control) {
    const std::vector<int> levels = LevelsOf(wiring::Register::Control, control);
    return gpiocalls.setValues(&c->control, levels.data()) == 0;
}

// A call failed. A board that may be powered gets its power-down (VPP off, VCC off 3 ms
// later) through the control lines, which may still answer, and the message says whether it
// went through. Nothing is set after it.
void Lost(GpioContext* c, int error) {
    std::string end = "Nothing more was sent to the board";
    if ((wiring::On(c->controlValue, wiring::VPP) || wiring::On(c->controlValue, wiring::VCC)) &&
        !c->lost) {
        const uint8_t vppOff = wiring::WithOn(c->controlValue, wiring::VPP, false);
        bool down = SetControl(c, vppOff);
        PauseMicros(powerrules::kVppOffBeforeVccOffMillis * 1000u + 1000u);
        down = SetControl(c, wiring::WithOn(vppOff, wiring::VCC, false)) && down;
        end = down ? "Its power-down (VPP off, VCC off 3 ms later) went through, and nothing more"
                   : "Its power-down could not be set either: the board may still be powered, "
                     "so switch the board's supply off. Nothing more was sent";
    }
    c->lost = true;
    portio::PortLost(c, "Lost the GPIO lines of " + c->lines.chip +
                            " in the middle of an operation: " + std::strerror(error) + ". " +
                            end +
                            ", so the operation is incomplete (a chip may be partly written or "
                            "erased). Check the wiring, then start the program again.");
}

void Set(GpioContext* c, gpiod_line_bulk* bulk, wiring::Register reg, uint8_t value) {
    if (c->lost) return;
    const std::vector<int> levels = LevelsOf(reg, value);
    if (gpiocalls.setValues(bulk, levels.data()) != 0) {
        Lost(c, errno);
        return;
    }
    if (reg == wiring::Register::Control) c->controlValue = value;
}

void WriteData(void* context, uint8_t value) {
    auto* c = static_cast<GpioContext*>(context);
    Set(c, &c->data, wiring::Register::Data, value);
}

void WriteControl(void* context, uint8_t value) {
    auto* c = static_cast<GpioContext*>(context);
    Set(c, &c->control, wiring::Register::Control, value);
}

uint8_t ReadStatus(void* context) {
    auto* c = static_cast<GpioContext*>(context);
    if (c->lost) return 0xFF;
    const int level = gpiocalls.getValue(c->ack);
    if (level < 0) {
        Lost(c, errno);
        return 0xFF;
    }
    const adapter::PortLine ack = adapter::kGpioLines.back().line;
    return static_cast<uint8_t>(wiring::kIdleStatus | adapter::BitFor(ack, level != 0));
}

void Close(void* context) {
    auto* c = static_cast<GpioContext*>(context);
    if (c->chip == nullptr) return;
    ReleaseAll(c);
}

} // namespace

const PortDevice kGpioPort{"gpio", Open, Close, WriteData, WriteControl, ReadStatus, Reach};

void* MakeGpioContext(const GpioLines& lines, uint16_t base) {
    auto* context = new GpioContext{lines, base};
    Contexts().push_back(context);
    return context;
}
