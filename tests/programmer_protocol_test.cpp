// Power sequencing and the bit protocol against a recording port: the exact register
// sequences of power-up and power-down, the serial primitives, the fixed waits as gaps in the
// port trace, and a port that fails being told once per command.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "device/device.h"
#include "device/globals.h"
#include "port/clock.h"
#include "platform/engine.h"
#include "port/trace.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "tests/support/parameter_dialog.h"
#include "tests/support/engine_support.h"
#include "tests/support/port_recorder.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace {

class ProtocolTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        clockctl::UseVirtualClock();
        // The session asks before power-up: here through the window's own dialog.
        RegisterDialogTemplate(&kProgramTemplate);
        lpt = 0;
        lptport[0] = 0x378;
        lptport[1] = lptport[2] = 0;
        PortFailureRearm();
        Rest();
        gal = GAL16V8;
        progtime = 10;
        erasetime = 100;
    }
    void TearDown() override {
        ClosePortTrace();
        PortFailureRearm();
        EngineTest::TearDown();
    }
    // The shadows as every power-down leaves them.
    void Rest() {
        port = 0x7F;
        control = 0x06;
    }
    void AnswerDialog(int button) {
        engine::SetDialogResponder(kProgramDialog, [button](HWND dlg) {
            dialogs++;
            engine::UserClick(dlg, button);
        });
    }
    // The bits clocked in (SDIN at each rising SCLK) and the SDIN level at the end.
    std::string ClockedBits() const {
        std::string bits;
        uint8_t last = port;
        bool first = true;
        for (const PortAccess& a : recorder.accesses) {
            if (a.reg != 'D') continue;
            if (!first && !(last & 0x80) && (a.value & 0x80)) bits += (a.value & 1) ? '1' : '0';
            last = a.value;
            first = false;
        }
        return bits + " SDIN " + ((last & 1) ? "1" : "0");
    }
    uint64_t Micros(size_t i) const { return recorder.accesses.at(i).nanos / 1000; }

    static inline int dialogs = 0;
    PortRecorder recorder;
};

TEST_F(ProtocolTest, FirstPowerDownFromTheInitialShadows) {
    port = 0x00;
    control = 0x04;
    const uint64_t start = clockctl::PeekMicros();
    TurnOff();
    EXPECT_EQ(recorder.Sequence(), "C0C D7E D7F C0E C06 C06");
    // The port was never driven, so no pulse has effects to settle: the lines go to rest at
    // once (rest at boot ends the kernel's 0x0C as soon as it can).
    EXPECT_LT(Micros(0) - start, 1000u);
    EXPECT_GE(Micros(5) - Micros(4), 2000u); // VPP off long before VCC off
    EXPECT_EQ(port, 0x7F);
    EXPECT_EQ(control, 0x06);
    EXPECT_EQ(engine::CurrentCursorId(), IDC_ARROW);
}

TEST_F(ProtocolTest, PowerUpFromRestForEachKindOfMode) {
    struct Case {
        int mode;
        bool dialog;
        const char* want;
        int writeorerase;
    };
    const Case cases[] = {
        {4, true, "C06 C0E D7F D7F DFF C0E C0A D7F C08", 1},
        {8, true, "C06 C0E D7F D7F DFF C0E C0A D7F C08", 1},
        {2, false, "C06 C0E D7F D7F DFF C0E C0A D7F C0A", 0},
        {0, false, "C06 C0E D7F D7F DFF C0E C0A D7F C0A", 0},
    };
    AnswerDialog(IDOK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Rest();
        recorder.accesses.clear();
        dialogs = 0;
        engine::Reset();
        RegisterDialogTemplate(&kProgramTemplate);
        AnswerDialog(IDOK);
        const int result = TurnOnAfterTheDialog(c.mode);
        const uint64_t end = clockctl::PeekMicros();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(dialogs, c.dialog ? 1 : 0);
        EXPECT_EQ(writeorerase, c.writeorerase);
        EXPECT_EQ(recorder.Sequence(), c.want);
        EXPECT_GE(Micros(7) - Micros(6), 100000u); // VCC on, SCLK high, settling
        EXPECT_GE(end - Micros(8), 20000u);        // VPP settling before the operation
        EXPECT_EQ(engine::CurrentCursorId(), IDC_WAIT);
    }
}

TEST_F(ProtocolTest, UnconfirmedParametersDriveNothing) {
    struct Case {
        const char* name;
        std::function<void(HWND)> answer;
    };
    const Case cases[] = {
        {"Cancel", [](HWND dlg) { engine::UserClick(dlg, IDCANCEL); }},
        {"close box", [](HWND dlg) { engine::UserClose(dlg); }},
        {"no dialog", nullptr},
        {"no hook", [](HWND dlg) { engine::UserClick(dlg, IDOK); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Reset();
        RegisterDialogTemplate(&kProgramTemplate);
        // Without the session's confirmation power-up drives nothing even where the dialog
        // would have said OK.
        const bool asked = std::string(c.name) != "no hook";
        if (c.answer)
            engine::SetDialogResponder(kProgramDialog, c.answer);
        else
            engine::SetUnansweredHandler([](const std::string&) {});
        writeorerase = 7;
        if (asked) ConfirmThroughTheDialog(kModeWriteGAL);
        EXPECT_EQ(TurnOn(0, kModeWriteGAL), 0);
        EXPECT_TRUE(recorder.accesses.empty());
        EXPECT_EQ(engine::CurrentCursorId(), 0); // never set
        EXPECT_EQ(writeorerase, 7);
        EXPECT_EQ(progtime, 10);
        EXPECT_EQ(erasetime, 100);
    }
}

TEST_F(ProtocolTest, SendAddressByDeviceType) {
    struct Case {
        GALTYPE type;
        const char* want; // bits clocked, then SDIN at the end
    };
    const Case cases[] = {
        {GAL22V10, "101111 SDIN 0"},
        {ATF22V10B, "101111 SDIN 0"},
        {ATF22V10C, "11110 SDIN 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        gal = c.type;
        port = 0x00;
        recorder.accesses.clear();
        SendAddress(6, 61);
        EXPECT_EQ(ClockedBits(), c.want);
    }
}

TEST_F(ProtocolTest, EmptyWorkMakesNoAccess) {
    gal = UNKNOWN;
    StrobeRow(5);
    SendBits(0, 1);
    SendBits(-2, 1);
    DiscardBits(0);
    DiscardBits(-1);
    EXPECT_EQ(recorder.Sequence(), "");
}

TEST_F(ProtocolTest, SendBitsClocksEachBitAndKeepsSdin) {
    port = 0x7E;
    SendBits(2, 0x40);
    EXPECT_EQ(recorder.Sequence(), "D7F DFF D7F D7F DFF D7F");
}

TEST_F(ProtocolTest, StrobeRowByFamily) {
    gal = GAL20V8;
    port = 0x00;
    control = 0x06;
    StrobeRow(33);
    EXPECT_EQ(recorder.Sequence(), "D42 C07 C06");
    EXPECT_GE(Micros(2) - Micros(1), 2000u);

    gal = GAL22V10;
    port = 0x00;
    recorder.accesses.clear();
    StrobeRow(1);
    // Row lines 0, address 1 clocked least significant bit first, a strobe of two writes.
    EXPECT_EQ(recorder.Sequence(),
              "D00 D01 D81 D01 D00 D80 D00 D00 D80 D00 D00 D80 D00 D00 D80 D00 D00 D80 D00 D00 "
              "C07 C06 D00");
    EXPECT_LT(Micros(21) - Micros(20), 100u); // no millisecond wait in that pulse
}

TEST_F(ProtocolTest, ReceiveBitSamplesBeforeItsClock) {
    // A device that presents bit k until the k-th falling edge of SCLK.
    const std::string bits = "1001101";
    recorder.status = [&] {
        int falls = 0;
        uint8_t last = 0x00;
        for (const PortAccess& a : recorder.accesses)
            if (a.reg == 'D') {
                if ((last & 0x80) && !(a.value & 0x80)) falls++;
                last = a.value;
            }
        return static_cast<uint8_t>(bits[falls % bits.size()] == '1' ? 0x40 : 0x00);
    };
    port = 0x00;
    std::string got;
    for (size_t i = 0; i < bits.size(); i++)
        got += ReceiveBit() ? '1' : '0';
    EXPECT_EQ(got, bits);
    EXPECT_EQ(recorder.accesses.size(), 3 * bits.size()); // read, SCLK high, SCLK low
    EXPECT_EQ(recorder.accesses[0].reg, 'S');
}

// One line of the trace: time, direction, address, value.
struct TraceLine {
    uint64_t micros;
    char kind;
    std::string address, value;
};

std::vector<TraceLine> ReadTrace(const std::string& path) {
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    std::string text;
    const std::regex format(R"((\d+) ([WR]) ([0-9A-F]{4}) ([0-9A-F]{2}))");
    while (std::getline(in, text)) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(text, m, format)) << text;
        if (m.empty()) continue;
        lines.push_back({std::stoull(m[1]), m[2].str()[0], m[3], m[4]});
    }
    return lines;
}

TEST_F(ProtocolTest, FixedWaitsShowAsGapsInThePortTrace) {
    const std::string path = temp().File("port.trace");
    ASSERT_TRUE(OpenPortTrace(path));
    AnswerDialog(IDOK);
    ASSERT_EQ(TurnOnAfterTheDialog(kModeEraseGAL), 1);
    Strobe(erasetime);
    TurnOff();
    const std::vector<TraceLine> t = ReadTrace(path); // written as it happened, not at close
    ASSERT_EQ(t.size(), 9u + 2u + 6u);
    EXPECT_EQ(t[0].kind, 'W');
    EXPECT_EQ(t[0].address, "037A");
    EXPECT_EQ(t[3].address, "0378");
    EXPECT_EQ(t[8].value, "08");
    struct Gap {
        size_t after;
        uint64_t least; // microseconds
    };
    for (const Gap g :
         {Gap{6, 100000}, Gap{8, 20000}, Gap{9, 100000}, Gap{10, 100000}, Gap{15, 2000}}) {
        EXPECT_GE(t[g.after + 1].micros - t[g.after].micros, g.least) << "after line " << g.after;
    }
    for (size_t i = 1; i < t.size(); i++)
        EXPECT_GT(t[i].micros, t[i - 1].micros);
}

TEST_F(ProtocolTest, PortFailureIsToldOncePerCommand) {
    recorder.openError = "Cannot claim /dev/parport0: Device or resource busy.";
    MessageBoxScript boxes{IDOK};
    AnswerDialog(IDOK);
    ASSERT_EQ(TurnOnAfterTheDialog(kModeWriteGAL), 1);
    SendBits(10, 1);
    Strobe(progtime);
    TurnOff();
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(recorder.opens, 1);
    EXPECT_TRUE(recorder.accesses.empty());

    // A power-down on its own (start-up makes two) neither retries nor tells it again.
    TurnOff();
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(recorder.opens, 1);

    // The next command tries the port again and tells the failure once more.
    boxes.Push(IDOK);
    ASSERT_EQ(TurnOn(0, kModeReadGAL), 1);
    TurnOff();
    EXPECT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(recorder.opens, 2);

    // Once the device opens, the next command reaches the port again.
    recorder.openError.clear();
    ASSERT_EQ(TurnOn(0, kModeReadGAL), 1);
    EXPECT_EQ(recorder.opens, 3);
    EXPECT_FALSE(recorder.accesses.empty());
    TurnOff();
}

} // namespace
