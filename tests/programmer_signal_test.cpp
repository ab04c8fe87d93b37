// The signal layer against a recording port: the register value every setter writes, the
// skipped accesses when no port is selected, a port that cannot be opened or reopened, the
// pacing of accesses by the timer and the millisecond wait on both clocks.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "notice/program.h"
#include "platform/engine.h"
#include "port/clock.h"
#include "programmer/signal.h"
#include "tests/support/engine_support.h"
#include "tests/support/port_recorder.h"

namespace {

class SignalTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        clockctl::UseVirtualClock();
        lpt = 0;
        lptport[0] = 0x378;
        lptport[1] = lptport[2] = 0;
        PortFailureRearm();
    }
    void TearDown() override {
        PortFailureRearm();
        EngineTest::TearDown();
    }
    PortRecorder recorder;
};

struct SetterCase {
    const char* name;
    std::function<void()> call;
    uint8_t startPort, startControl;
    const char* want; // the one access
};

TEST_F(SignalTest, EverySetterWritesItsWholeRegisterOnce) {
    const SetterCase cases[] = {
        {"SetSTROBE(1)", [] { SetSTROBE(1); }, 0x00, 0x0F, "C0E"},
        {"SetSTROBE(0)", [] { SetSTROBE(0); }, 0x00, 0x00, "C01"},
        {"SetFEED(1)", [] { SetFEED(1); }, 0x00, 0x0F, "C0D"},
        {"SetFEED(0)", [] { SetFEED(0); }, 0x00, 0x00, "C02"},
        {"SetINIT(1)", [] { SetINIT(1); }, 0x00, 0x00, "C04"},
        {"SetINIT(0)", [] { SetINIT(0); }, 0x00, 0x0F, "C0B"},
        {"SetSEL(1)", [] { SetSEL(1); }, 0x00, 0x0F, "C07"},
        {"SetSEL(0)", [] { SetSEL(0); }, 0x00, 0x00, "C08"},
        {"SetSDIN(1)", [] { SetSDIN(1); }, 0x00, 0x00, "D01"},
        {"SetSDIN(0)", [] { SetSDIN(0); }, 0xFF, 0x00, "DFE"},
        {"SetSCLK(1)", [] { SetSCLK(1); }, 0x00, 0x00, "D80"},
        {"SetSCLK(0)", [] { SetSCLK(0); }, 0xFF, 0x00, "D7F"},
        // VCC is the one active-low device signal: on drives INIT low.
        {"SetVCC(1)", [] { SetVCC(1); }, 0x00, 0x0F, "C0B"},
        {"SetVCC(0)", [] { SetVCC(0); }, 0x00, 0x00, "C04"},
        {"SetVPP(1)", [] { SetVPP(1); }, 0x00, 0x0F, "C0D"},
        {"SetVPP(0)", [] { SetVPP(0); }, 0x00, 0x00, "C02"},
        {"SetSTB(1)", [] { SetSTB(1); }, 0x00, 0x0F, "C0E"},
        {"SetSTB(0)", [] { SetSTB(0); }, 0x00, 0x00, "C01"},
        {"SetPV(1)", [] { SetPV(1); }, 0x00, 0x0F, "C07"},
        {"SetPV(0)", [] { SetPV(0); }, 0x00, 0x00, "C08"},
        // Any non-zero flag is set.
        {"SetSTB(0x20)", [] { SetSTB(0x20); }, 0x00, 0x0F, "C0E"},
        {"SetSDIN(0x20)", [] { SetSDIN(0x20); }, 0x00, 0x00, "D01"},
        {"SetVCC(0x20)", [] { SetVCC(0x20); }, 0x00, 0x0F, "C0B"},
        {"SetSCLK(-1)", [] { SetSCLK(-1); }, 0x00, 0x00, "D80"},
        // Row lines leave SDIN and SCLK alone.
        {"SetRow(63) SCLK high SDIN low", [] { SetRow(63); }, 0x80, 0x00, "DFE"},
        {"SetRow(0) SCLK and SDIN high", [] { SetRow(0); }, 0xFF, 0x00, "D81"},
        {"SetRow(21)", [] { SetRow(21); }, 0x00, 0x00, "D2A"},
        // A value the register already holds is still written.
        {"SetSCLK(0) repeated", [] { SetSCLK(0); }, 0x00, 0x00, "D00"},
        {"SetINIT(1) repeated", [] { SetINIT(1); }, 0x00, 0x04, "C04"},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        port = c.startPort;
        control = c.startControl;
        recorder.accesses.clear();
        c.call();
        EXPECT_EQ(recorder.Sequence(), c.want);
        const PortAccess& a = recorder.accesses.at(0);
        EXPECT_EQ(a.value, a.reg == 'D' ? port : control) << "shadow and register differ";
    }
}

TEST_F(SignalTest, AckReadsStatusBitSixAsZeroOrOne) {
    struct Case {
        uint8_t status;
        int ack;
    };
    for (const Case c : {Case{0x40, 1}, Case{0xBF, 0}, Case{0xFF, 1}, Case{0x00, 0}}) {
        recorder.status = [&] { return c.status; };
        EXPECT_EQ(GetACK(), c.ack) << int(c.status);
        EXPECT_EQ(GetSDOUT(), c.ack) << int(c.status);
    }
    recorder.status = [] { return uint8_t{0xC7}; };
    EXPECT_EQ(input(0x379), 0xC7); // unsigned, the whole byte
}

TEST_F(SignalTest, NoSelectedPortSkipsEveryAccessButKeepsTheShadows) {
    PortRecorder atZero(0x0000);
    struct Case {
        int16_t lpt;
        int base;
    };
    for (const Case c : {Case{0, 0}, Case{3, 0x378}, Case{-1, 0x378}}) {
        SCOPED_TRACE(testing::Message() << "lpt " << c.lpt << " base " << c.base);
        lpt = c.lpt;
        lptport[0] = c.base;
        port = 0x00;
        SetSCLK(1);
        SetSTB(0);
        EXPECT_EQ(GetACK(), 1); // a skipped read gives 0xFF
        EXPECT_EQ(port, 0x80);
        EXPECT_TRUE(recorder.accesses.empty());
        EXPECT_TRUE(atZero.accesses.empty());
        EXPECT_EQ(atZero.opens, 0);
    }
    EXPECT_TRUE(engine::MessageBoxLog().empty());
}

TEST_F(SignalTest, PortThatCannotOpenIsToldOnceThenSkipped) {
    recorder.openError =
        "Cannot open /dev/parport0: Permission denied. Is your user in the group lp?";
    PortRecorder second(0x278);
    lptport[1] = 0x278;
    MessageBoxScript boxes{IDOK};
    SetVCC(1);
    SetSCLK(1);
    EXPECT_EQ(GetACK(), 1);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0],
              "LPT1: Cannot open /dev/parport0: Permission denied. Is your user in the group lp?");
    EXPECT_EQ(engine::MessageBoxLog().at(0).flags, 0x30);
    EXPECT_EQ(engine::MessageBoxLog().at(0).owner, mainwindow);
    EXPECT_EQ(recorder.opens, 1);
    EXPECT_TRUE(recorder.accesses.empty());

    // Another port is tried at once.
    lpt = 1;
    SetSCLK(0);
    EXPECT_EQ(second.Sequence(), "D00");

    // After the re-arm (the end of a power-down) the failing port is tried and told again.
    lpt = 0;
    PortFailureRearm();
    boxes.Push(IDOK);
    SetSCLK(1);
    SetSCLK(0);
    EXPECT_EQ(recorder.opens, 2);
    EXPECT_EQ(boxes.Texts().size(), 2u);
}

// The port is looked up at the first access and held; a port the port side has closed or
// replaced since is looked up again, so that what is wrong with it then is told at once.
TEST_F(SignalTest, APortClosedOrReplacedInAnOperationIsLookedUpAgain) {
    MessageBoxScript boxes{IDOK, IDOK};
    SetSCLK(1);
    EXPECT_EQ(recorder.Sequence(), "D80");

    // Replaced by a device that cannot be opened.
    recorder.openError = "Cannot open /dev/parport0: Device or resource busy.";
    recorder.Attach();
    SetSCLK(0);
    EXPECT_EQ(portfailed, 1);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"LPT1: Cannot open /dev/parport0: Device or resource busy."});

    // Closed, with nothing serving the base any more.
    PortFailureRearm();
    recorder.openError.clear();
    SetSCLK(1);
    portio::DetachAllPorts();
    SetSCLK(0);
    EXPECT_EQ(portfailed, 1);
    ASSERT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts()[1].rfind("LPT1: There is no parallel port at 0x0378", 0), 0u)
        << boxes.Texts()[1];
    EXPECT_EQ(recorder.Sequence(), "D80 D80");
    recorder.Attach();
}

// Timer counts at 1.193182 MHz between two clock readings.
uint64_t Ticks(uint64_t nanos) {
    return nanos * 1193182 / 1000000000;
}

TEST_F(SignalTest, ConsecutiveAccessesAreAtLeastOneTimerCountApart) {
    for (bool virtualClock : {true, false}) {
        SCOPED_TRACE(virtualClock ? "virtual clock" : "real clock");
        if (virtualClock)
            clockctl::UseVirtualClock(123456789);
        else
            clockctl::UseRealClock();
        recorder.accesses.clear();
        for (int i = 0; i < 200; i++) {
            SetSCLK(i & 1);
            if (i % 7 == 0) GetACK();
        }
        for (size_t i = 1; i < recorder.accesses.size(); i++)
            ASSERT_GE(Ticks(recorder.accesses[i].nanos), Ticks(recorder.accesses[i - 1].nanos) + 1)
                << "access " << i;
    }
    clockctl::UseVirtualClock();
}

TEST_F(SignalTest, DelayLastsAtLeastItsMillisecondsWhereverItStarts) {
    constexpr uint64_t kMsWrap = uint64_t{1} << 32; // of the millisecond count, in ms
    struct Case {
        const char* name;
        uint64_t startMicros;
        int msec;
    };
    const Case cases[] = {
        {"at zero", 0, 1},
        {"late in a millisecond", 999, 1},
        {"across the millisecond wrap", (kMsWrap - 1) * 1000 + 999, 5},
        {"starting at the millisecond wrap", kMsWrap * 1000 - 3000, 20},
        {"across the microsecond wrap", (uint64_t{1} << 32) - 300, 2},
        {"long", 77, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clockctl::UseVirtualClock(c.startMicros);
        const uint64_t before = clockctl::PeekMicros();
        const uint64_t sleptBefore = clockctl::SleptMicros();
        Delay(c.msec);
        const uint64_t took = clockctl::PeekMicros() - before;
        EXPECT_GE(took, uint64_t(c.msec) * 1000);
        EXPECT_LE(took, uint64_t(c.msec) * 1000 + 5);
        // Slept to kSpinMicros before the end, spun the rest; a long wait is slept in 50 ms
        // parts, each begun a clock reading (1 us) later.
        const uint64_t slept = clockctl::SleptMicros() - sleptBefore;
        EXPECT_LE(slept, uint64_t(c.msec) * 1000 - kSpinMicros);
        EXPECT_GE(slept, uint64_t(c.msec) * 1000 - kSpinMicros - uint64_t(c.msec) / 50);
    }
    for (int msec : {0, -1, -1000}) {
        const uint64_t before = clockctl::PeekMicros();
        const uint64_t sleptBefore = clockctl::SleptMicros();
        Delay(msec);
        EXPECT_LE(clockctl::PeekMicros() - before, 2u) << msec; // two readings
        EXPECT_EQ(clockctl::SleptMicros(), sleptBefore) << msec;
    }

    clockctl::UseRealClock();
    for (int msec : {1, 3}) {
        const auto start = std::chrono::steady_clock::now();
        Delay(msec);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(msec));
    }
    clockctl::UseVirtualClock();
}

} // namespace
