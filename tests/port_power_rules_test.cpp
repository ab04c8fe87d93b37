// The interlock against a recording kernel: a write to a real port that would break one of the
// electrical rules is not made, the board is powered down from where it stood (VPP off, VCC off
// 2 ms later) and the operation is stopped with the reason, until the next one begins. One case
// per row of the rule table; the rows the interlock makes unreachable from a port it drove
// from the start (VCC on under a VPP already on) are held to the table alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/clock.h"
#include "port/io.h"
#include "port/ports.h"
#include "port/power_rules.h"
#include "tests/support/kernel_recorder.h"

namespace {

constexpr uint16_t kBase = 0x378;

struct Step {
    int offset; // 0 data, 2 control
    uint8_t value;
};

struct Case {
    const char* refusal;       // the table's words, in the message
    std::vector<Step> steps;   // from rest (data 00, control 06); the last is refused
    const char* registers;     // as the message names the refused write
    const char* poweredDown;   // the ioctls after the refused write
    const char* next;          // what the next operation's first write (0E, at rest) makes
};

TEST(InterlockTest, AWriteThatBreaksARuleIsNotMadeAndTheBoardIsPoweredDown) {
    // Control bits: STB low while bit 0 is set, VPP on while bit 1 is clear, VCC on while bit
    // 2 is clear. Data bit 7 is SCLK.
    const Case cases[] = {
        {"switch VPP on together with VCC", {{2, 0x00}}, "control 00 after 06", "", "0E"},
        {"switch VPP on while VCC is off", {{2, 0x04}}, "control 04 after 06", "", "0E"},
        {"switch VCC off while VPP is on",
         {{2, 0x02}, {2, 0x00}, {2, 0x04}},
         "control 04 after 00",
         ", PPWCONTROL 02, PPWCONTROL 06",
         "0E"},
        {"switch VCC off in the same write as VPP",
         {{2, 0x02}, {2, 0x00}, {2, 0x06}},
         "control 06 after 00",
         ", PPWCONTROL 02, PPWCONTROL 06",
         "0E"},
        {"end an SCLK pulse while VCC is off",
         {{0, 0x80}, {0, 0x00}},
         "data 00 after 80",
         "",
         "0E"},
        // The pulse the refusal left open stays so until VCC is on: no edge while it is off.
        {"end an STB pulse while VCC is off",
         {{2, 0x07}, {2, 0x06}},
         "control 06 after 07",
         "",
         "0F"},
    };
    clockctl::UseVirtualClock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        KernelRecorder kernel;
        portio::AttachPort(kBase, &kPpdevPort, MakePpdevContext("/dev/parport0", kBase));
        std::string expected = "open /dev/parport0, PPEXCL, PPCLAIM, PPWCONTROL 06";
        uint64_t refusedAt = 0;
        for (const Step& s : c.steps) {
            if (&s == &c.steps.back()) refusedAt = clockctl::PeekMicros();
            outp(static_cast<uint16_t>(kBase + s.offset), s.value);
            if (&s == &c.steps.back()) break;
            char text[24];
            std::snprintf(text, sizeof text, ", %s %02X", s.offset ? "PPWCONTROL" : "PPWDATA",
                          s.value);
            expected += text;
        }
        expected += c.poweredDown;
        std::string error;
        EXPECT_FALSE(portio::PortReady(kBase, &error));
        EXPECT_EQ(error, std::string("refused a port write that would ") + c.refusal + " (" +
                             c.registers + "); the board was powered down");
        outp(kBase + 2, 0x06); // skipped: the operation is over
        EXPECT_EQ(kernel.Texts(), expected);
        if (*c.poweredDown) {
            EXPECT_GE(clockctl::PeekMicros() - refusedAt, 2000u);
        }
        // The next operation finds the port again, and ends a pulse the refusal cut short only
        // once VCC is on (0A); a data write then moves SCLK as asked.
        portio::ForgetPortFailures();
        EXPECT_TRUE(portio::PortReady(kBase, &error)) << error;
        outp(kBase + 2, 0x0E);
        outp(kBase + 2, 0x0A);
        outp(kBase, 0x00);
        EXPECT_EQ(kernel.Texts(), expected + ", PPWCONTROL " + c.next +
                                      ", PPWCONTROL 0A, PPWDATA 00");
        EXPECT_TRUE(portio::PortReady(kBase, &error)) << error;
        portio::DetachAllPorts();
    }
}

// Every row of the table holds on its own, the one the interlock never lets a port reach too.
TEST(InterlockTest, EveryRowOfTheTableNamesTheWriteThatBreaksIt) {
    struct Row {
        uint8_t data, control, newData, newControl;
        const char* refusal; // null: no rule broken
    };
    const Row rows[] = {
        {0x00, 0x06, 0x00, 0x00, "switch VPP on together with VCC"},
        {0x00, 0x06, 0x00, 0x04, "switch VPP on while VCC is off"},
        {0x00, 0x04, 0x00, 0x00, "switch VCC on while VPP is on"},
        {0x00, 0x00, 0x00, 0x04, "switch VCC off while VPP is on"},
        {0x00, 0x00, 0x00, 0x06, "switch VCC off in the same write as VPP"},
        {0x80, 0x06, 0x00, 0x06, "end an SCLK pulse while VCC is off"},
        {0x00, 0x07, 0x00, 0x06, "end an STB pulse while VCC is off"},
        // What the system does: power-up, VPP after VCC, pulses, VPP off before VCC.
        {0x00, 0x06, 0x00, 0x02, nullptr},
        {0x00, 0x02, 0x00, 0x00, nullptr},
        {0x80, 0x00, 0x00, 0x00, nullptr},
        {0x00, 0x00, 0x00, 0x01, nullptr},
        {0x00, 0x01, 0x00, 0x00, nullptr},
        {0x00, 0x00, 0x00, 0x02, nullptr},
        {0x00, 0x02, 0x00, 0x06, nullptr},
        // Lines set before power-up are no pulse.
        {0x00, 0x06, 0x80, 0x06, nullptr},
        {0x00, 0x06, 0x00, 0x07, nullptr},
    };
    for (const Row& r : rows) {
        const powerrules::WriteRule* broken =
            powerrules::BrokenBy(r.data, r.control, r.newData, r.newControl);
        SCOPED_TRACE(testing::Message() << std::hex << int(r.data) << " " << int(r.control)
                                        << " -> " << int(r.newData) << " " << int(r.newControl));
        if (!r.refusal) {
            EXPECT_EQ(broken, nullptr) << broken->refusal;
        } else {
            ASSERT_NE(broken, nullptr);
            EXPECT_STREQ(broken->refusal, r.refusal);
        }
    }
}

} // namespace
