// The board behind each adapter's model when an operation is cut short, as a meter at the
// board's pins would see it: a program stopped by SIGSTOP with VPP on (the guard's watchdog
// takes the board, and the operation fails), with the write that raised VPP on the pins or
// still in the FTDI adapter's queue; and a USB error in the middle of a write. Each time the
// pins end at rest, VPP off 2 ms or more before VCC off, and stay so after the port is closed.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "board/emulated_board.h"
#include "board/ftdi_model.h"
#include "board/gpio_model.h"
#include "port/adapter_wiring.h"
#include "port/adapters.h"
#include "port/clock.h"
#include "port/guard.h"
#include "port/io.h"
#include "port/wiring.h"

namespace {

constexpr uint16_t kBase = 0x378;
constexpr uint8_t kPowered = 0x0A; // VCC on, P/V high
constexpr uint8_t kPulse = 0x09;   // VCC and VPP on, STB low: a programming pulse

struct PinWrite {
    uint64_t nanos;
    uint8_t control;
};

// What is wrong with a history of control values at the pins, "" when nothing: it must end
// at rest with VPP off at least 2 ms before VCC off, and VPP must never have stayed on longer
// than `vppLimit` nanoseconds (0: VPP must never have come on).
std::string Faults(const std::vector<PinWrite>& pins, uint64_t vppLimit) {
    uint64_t vppFrom = 0, vppOff = 0, vccOff = 0, longest = 0;
    bool vpp = false, vcc = false, vppSeen = false;
    for (const PinWrite& w : pins) {
        const bool vppNow = wiring::On(w.control, wiring::VPP);
        const bool vccNow = wiring::On(w.control, wiring::VCC);
        if (vppNow && !vpp) vppFrom = w.nanos;
        if (!vppNow && vpp) {
            vppOff = w.nanos;
            longest = std::max(longest, w.nanos - vppFrom);
        }
        if (!vccNow && vcc) vccOff = w.nanos;
        vppSeen = vppSeen || vppNow;
        vpp = vppNow;
        vcc = vccNow;
    }
    std::string faults;
    if (vpp || vcc) faults += "the board is left powered; ";
    if (vppLimit == 0 && vppSeen) faults += "VPP came on at the pins; ";
    if (vppLimit > 0 && longest > vppLimit)
        faults += "VPP stayed on " + std::to_string(longest / 1000) + " us; ";
    if (vppSeen && vccOff < vppOff + 2000000) faults += "VCC went off less than 2 ms after VPP; ";
    return faults;
}

// One of the two models with the emulated board behind it, attached at kBase.
struct Adapter {
    bool ftdi;
    board::EmulatedBoard chip;
    std::unique_ptr<board::FtdiModel> ftdiModel;
    std::unique_ptr<board::GpioModel> gpioModel;

    explicit Adapter(bool isFtdi) : ftdi(isFtdi) {
        if (ftdi) {
            ftdiModel = std::make_unique<board::FtdiModel>(&chip);
            portio::AttachPort(kBase, &kFtdiPort, MakeFtdiContext("", kBase));
        } else {
            gpioModel = std::make_unique<board::GpioModel>(&chip, "gpiochip0",
                                                           adapter::kRaspberryPiOffsets);
            portio::AttachPort(kBase, &kGpioPort,
                               MakeGpioContext({"gpiochip0", adapter::kRaspberryPiOffsets}, kBase));
        }
    }
    std::vector<PinWrite> Pins() const {
        std::vector<PinWrite> pins;
        if (ftdi)
            for (const auto& w : ftdiModel->Controls())
                pins.push_back({w.nanos, w.control});
        else
            for (const auto& w : gpioModel->Controls())
                pins.push_back({w.nanos, w.control});
        return pins;
    }
};

// In a program of its own (the guard is its child), on the real clock: VCC on, then the
// pulse, put on the pins or left queued, and a wait of 50 ms announced, in which the test
// stops the program for 400 ms. After SIGCONT the next write is refused with the reason;
// the program then closes the port and reports what the pins went through.
std::string StoppedInAPulse(bool ftdi, bool onThePins) {
    int report[2], ready[2];
    if (pipe(report) != 0 || pipe(ready) != 0) return "no pipe";
    const pid_t program = fork();
    if (program == 0) {
        close(report[0]);
        close(ready[0]);
        clockctl::UseRealClock();
        EnableGuard(true);
        std::string said;
        {
            Adapter adapter(ftdi);
            outp(kBase + 2, kPowered);
            portio::SettlePorts();
            outp(kBase + 2, kPulse);
            if (onThePins) portio::SettlePorts();
            portio::AnnounceWait(50000);
            (void)!write(ready[1], "v", 1);
            SleepMicros(50000);
            outp(kBase + 2, kPowered); // the end of the pulse: too late
            std::string error;
            if (portio::PortReady(kBase, &error))
                said += "the port is still in use; ";
            else if (error != portio::kStoppedWithVpp)
                said += "told: " + error + "; ";
            const uint64_t limit = onThePins ? 50000000 + kWatchdogMarginNanos + 30000000 : 0;
            said += Faults(adapter.Pins(), limit);
            const size_t before = adapter.Pins().size();
            portio::DetachAllPorts();
            if (adapter.Pins().size() != before) said += "written after the close; ";
        }
        EnableGuard(false);
        (void)!write(report[1], said.data(), said.size());
        _exit(0);
    }
    close(report[1]);
    close(ready[1]);
    char byte = 0;
    if (read(ready[0], &byte, 1) != 1) return "the program never raised VPP";
    kill(program, SIGSTOP);
    usleep(400000);
    kill(program, SIGCONT);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    close(report[0]);
    close(ready[0]);
    int status = 0;
    waitpid(program, &status, 0);
    return said;
}

TEST(AdapterStopTest, AProgramStoppedWithVppOnFailsAndThePinsEndAtRest) {
    struct Case {
        const char* name;
        bool ftdi, onThePins;
    };
    const Case cases[] = {
        {"ftdi, the pulse on the pins", true, true},
        {"ftdi, the pulse still queued", true, false},
        {"gpio", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoppedInAPulse(c.ftdi, c.onThePins), "");
    }
}

// A USB transfer (or a GPIO call) that fails in the middle of a write: the power-down goes out
// on its own before the adapter is given up, and nothing that was queued follows it.
TEST(AdapterStopTest, AnErrorInAWriteLeavesThePinsAtRest) {
    clockctl::UseVirtualClock();
    for (const bool ftdi : {true, false}) {
        SCOPED_TRACE(ftdi ? "ftdi" : "gpio");
        Adapter adapter(ftdi);
        outp(kBase + 2, kPowered);
        clockctl::AdvanceMicros(100000);
        outp(kBase + 2, kPulse);
        clockctl::AdvanceMicros(10000);
        outp(kBase + 2, 0x08); // the pulse ends, VPP still on
        if (ftdi) adapter.ftdiModel->FailTransfer(0);
        if (!ftdi) adapter.gpioModel->FailSet(0);
        outp(kBase, 0x55);
        inp(kBase + 1);
        std::string error;
        EXPECT_FALSE(portio::PortReady(kBase, &error));
        EXPECT_NE(error.find(ftdi ? "Its power-down (VPP off, VCC off 3 ms later) was sent"
                                  : "Its power-down (VPP off, VCC off 3 ms later) went through"),
                  std::string::npos)
            << error;
        outp(kBase + 2, kPulse); // the operation is over: nothing is sent
        portio::DetachAllPorts();
        EXPECT_EQ(Faults(adapter.Pins(), 20000000), "");
        EXPECT_EQ(adapter.chip.DataRegister() & 0x55, 0) << "the failed data write was sent";
        portio::ForgetPortFailures();
    }
}

} // namespace
