// The GPIO adapter through a recording libgpiod over the GPIO model with the emulated board:
// the chip and the thirteen lines requested in three requests at the board's rest, a register
// write as one call that sets its lines, ACK read back as the status byte, the failures at open
// with the line or key named, a lost line, and the lines released at close (which the model,
// like gpio-sim, makes inputs again).
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "board/emulated_board.h"
#include "board/gpio_model.h"
#include "port/adapter_wiring.h"
#include "port/adapters.h"
#include "port/clock.h"
#include "port/io.h"
#include "tests/support/gpio_recorder.h"

namespace {

constexpr uint16_t kBase = 0x378;
const GpioLines kLines{"gpiochip0", adapter::kRaspberryPiOffsets};

class GpioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clockctl::UseVirtualClock();
        portio::AttachPort(kBase, &kGpioPort, MakeGpioContext(kLines, kBase));
    }
    void TearDown() override { portio::DetachAllPorts(); }
    board::EmulatedBoard chip{board::ChipType::GAL16V8};
    board::GpioModel model{&chip, "gpiochip0", adapter::kRaspberryPiOffsets};
    GpioRecorder gpio; // over the model
};

TEST_F(GpioTest, OpenRequestsTheLinesAtRestAndWritesSetThemTogether) {
    outp(kBase, 0x81);
    outp(kBase + 2, 0x0A);
    const std::string lines = "lines 17, lines 27, lines 22, lines 23, lines 24, lines 25, "
                              "lines 13, lines 19, lines 5, lines 16, lines 6, lines 26, lines 12";
    // Control at rest: STROBE (5) high, AUTOFEED (16) low, INIT (6) high, SELECT IN (26) high.
    EXPECT_EQ(gpio.Texts(), "open gpiochip0, " + lines +
                                ", outputs 17 27 22 23 24 25 13 19 = 0 0 0 0 0 0 0 0, "
                                "outputs 5 16 6 26 = 1 0 1 1, input 12, "
                                "set 17 27 22 23 24 25 13 19 = 1 0 0 0 0 0 0 1, "
                                "set 5 16 6 26 = 1 0 0 0");
    EXPECT_EQ(model.Line(6).consumer, "morvenix");
    EXPECT_TRUE(chip.CurrentLines().vcc);
    EXPECT_EQ(chip.DataRegister(), 0x81);
    EXPECT_EQ(chip.ControlRegister(), 0x0A);
    gpio.Clear();
    EXPECT_EQ(inp(kBase + 1), 0x3F); // SDOUT low: nothing loaded for reading
    EXPECT_EQ(gpio.Texts(), "get 12");
    portio::DetachAllPorts();
    EXPECT_EQ(gpio.Texts(), "get 12, release 12, release 5 16 6 26, "
                            "release 17 27 22 23 24 25 13 19, close");
    EXPECT_FALSE(model.Line(16).requested);
    EXPECT_FALSE(model.ChipOpen());
}

TEST_F(GpioTest, AFailedOpenNamesTheChipOrTheLineAndReleasesWhatItHad) {
    struct Case {
        const char* call;
        int nth, error;
        std::string says;
        std::string ends; // the last calls
    };
    const Case cases[] = {
        {"open", 0, ENOENT,
         "Cannot open the GPIO chip gpiochip0: No such file or directory. gpiodetect lists the "
         "chips.",
         "open gpiochip0"},
        {"open", 0, EACCES,
         "Cannot open the GPIO chip gpiochip0: Permission denied. Is your user in the group gpio "
         "(or allowed /dev/gpiochipN by a udev rule)? gpiodetect lists the chips.",
         "open gpiochip0"},
        {"lines", 9, EINVAL,
         "The GPIO chip gpiochip0 has no line 16 (GpioAutofeed, for AUTOFEED): Invalid argument. "
         "gpioinfo gpiochip0 lists its lines.",
         "lines 5, lines 16, close"},
        {"outputs", 1, EBUSY,
         "Cannot request the GPIO lines STROBE, AUTOFEED, INIT and SELECT IN of gpiochip0: Device "
         "or resource busy. Another program or a kernel driver holds a line: gpioinfo lists each "
         "line's user.",
         "outputs 5 16 6 26 = 1 0 1 1, release 17 27 22 23 24 25 13 19, close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        gpio.Clear();
        gpio.FailAt(c.call, c.nth, c.error);
        portio::ForgetPortFailures();
        std::string error;
        EXPECT_FALSE(portio::PortReady(kBase, &error));
        EXPECT_EQ(error, c.says);
        EXPECT_TRUE(gpio.Texts().ends_with(c.ends)) << gpio.Texts();
        for (unsigned offset : adapter::kRaspberryPiOffsets)
            EXPECT_FALSE(model.Line(offset).requested) << offset;
    }
}

// A failed call: the board, powered, gets its power-down through the control lines first (VPP
// off, then VCC off), and nothing more is set.
TEST_F(GpioTest, ALostLineIsToldAndNothingMoreIsSent) {
    outp(kBase + 2, 0x0A);
    gpio.Clear();
    gpio.FailAt("set", 0, ENODEV);
    outp(kBase, 0x01);
    std::string error;
    EXPECT_FALSE(portio::PortReady(kBase, &error));
    EXPECT_EQ(error, "Lost the GPIO lines of gpiochip0 in the middle of an operation: No such "
                     "device. Its power-down (VPP off, VCC off 3 ms later) went through, and "
                     "nothing more, so the operation is incomplete (a chip may be partly written "
                     "or erased). Check the wiring, then start the program again.");
    // The failed data write, then VPP off (AUTOFEED low) and VCC off (INIT high).
    EXPECT_EQ(gpio.Texts(), "set 17 27 22 23 24 25 13 19 = 1 0 0 0 0 0 0 0, set 5 16 6 26 = 1 0 0 0, "
                            "set 5 16 6 26 = 1 0 1 0");
    const size_t calls = gpio.Calls().size();
    outp(kBase, 0x02);
    inp(kBase + 1);
    EXPECT_EQ(gpio.Calls().size(), calls);
}

// The real library giving no descriptor for the control lines' request: no guard could reach
// them, so the port is refused, with nothing set beyond the rest the request itself set.
TEST_F(GpioTest, LinesTheGuardCannotReachAreRefused) {
    gpiocalls.inProgram = false;
    std::string error;
    EXPECT_FALSE(portio::PortReady(kBase, &error));
    EXPECT_EQ(error, "Cannot use the GPIO lines of gpiochip0: the request of STROBE, AUTOFEED, "
                     "INIT and SELECT IN gave no descriptor, so the guard that powers the board "
                     "down if the program is killed could not reach them. Nothing was sent to "
                     "the board beyond its rest.");
    outp(kBase + 2, 0x0A);
    EXPECT_EQ(gpio.Texts().find("set"), std::string::npos) << gpio.Texts();
}

} // namespace
