// The ppdev device against a recording kernel: which ioctl each register access becomes, the
// order of open, exclusive use, claim and the resting control value, release and close on the
// way out, one claim for the whole run, the failures at open with their messages, and a port
// lost in the middle of Write GAL on the emulated board: told once, nothing more sent, the
// rest of the operation run through without its waits; and the commands that lose the port
// show nothing of what they did not finish.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "jedec/jedec_writer.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "port/clock.h"
#include "port/io.h"
#include "port/ports.h"
#include "port/trace.h"
#include "tests/support/engine_support.h"
#include "tests/support/kernel_recorder.h"
#include "tests/support/ops_support.h"
#include "tests/ui_test_program.h"

namespace {

constexpr uint16_t kBase = 0x378;

class PpdevTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clockctl::UseVirtualClock();
        portio::AttachPort(kBase, &kPpdevPort, MakePpdevContext("/dev/parport0", kBase));
    }
    void TearDown() override {
        ClosePortTrace();
        portio::DetachAllPorts();
    }
    KernelRecorder kernel;
};

TEST_F(PpdevTest, RegistersGoAsTheirIoctlsBetweenClaimAndRelease) {
    TempDir dir;
    ASSERT_TRUE(OpenPortTrace(dir.File("port.trace")));
    kernel.status = 0x5A;
    outp(kBase, 0x7F);
    outp(kBase + 2, 0x0E);
    EXPECT_EQ(inp(kBase + 1), 0x5A);
    // Later commands find the port open: the one claim of the run holds.
    for (int command = 0; command < 3; command++) {
        portio::ForgetPortFailures();
        std::string error;
        EXPECT_TRUE(portio::PortReady(kBase, &error)) << error;
        outp(kBase, command);
    }
    ClosePortTrace();
    portio::DetachAllPorts();
    EXPECT_EQ(kernel.Texts(), "open /dev/parport0, PPEXCL, PPCLAIM, PPWCONTROL 06, PPWDATA 7F, "
                              "PPWCONTROL 0E, PPRSTATUS, PPWDATA 00, PPWDATA 01, PPWDATA 02, "
                              "PPRELEASE, close");
    // The resting value written at the claim is an access like any other in the trace.
    const std::string trace = ReadFileBytes(dir.File("port.trace"));
    EXPECT_EQ(trace.substr(0, trace.find('\n')).substr(trace.find(' ')), " W 037A 06") << trace;
}

TEST_F(PpdevTest, AFailedOpenClosesWhatItOpenedAndSaysWhy) {
    struct Case {
        const char* call;
        int error;
        const char* message;
        const char* calls;
    };
    const Case cases[] = {
        {"open", ENOENT,
         "Cannot open /dev/parport0: No such file or directory. Is the module ppdev loaded "
         "(modprobe ppdev)?",
         "open /dev/parport0"},
        // The claim of an exclusive device fails so while the printer driver or another
        // program's claim is registered on the port.
        {"PPCLAIM", ENXIO,
         "Cannot claim /dev/parport0: No such device or address. Another program or the "
         "printer driver lp holds the port: stop the other run, or unload the driver (sudo "
         "rmmod lp).",
         "open /dev/parport0, PPEXCL, PPCLAIM, close"},
        {"PPWCONTROL", EIO, "Cannot drive /dev/parport0: Input/output error.",
         "open /dev/parport0, PPEXCL, PPCLAIM, PPWCONTROL 06, PPRELEASE, close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        KernelRecorder failing;
        failing.FailAt(c.call, 0, c.error);
        portio::ForgetPortFailures();
        std::string error;
        EXPECT_FALSE(portio::PortReady(kBase, &error));
        EXPECT_EQ(error, c.message);
        outp(kBase, 0x7F); // skipped: the failure is kept
        portio::DetachAllPorts();
        EXPECT_EQ(failing.Texts(), c.calls);
        portio::AttachPort(kBase, &kPpdevPort, MakePpdevContext("/dev/parport0", kBase));
    }
}

// Write GAL on the emulated board through ppdev, the port lost at a data write of the first
// rows: the command stops driving at once and says so in one box.
class PpdevLostTest : public ops_test::OpsTest {
  protected:
    void SetUp() override {
        OpsTest::SetUp();
        kernel_.PassTo(board::EmulatedBoard::Device(), board_.Context());
        portio::AttachPort(ops_test::kBase, &kPpdevPort,
                           MakePpdevContext("/dev/parport0", ops_test::kBase));
        Insert(GAL16V8);
        gal = GAL16V8;
        ReadPES(0, pes);
    }
    KernelRecorder kernel_;
};

TEST_F(PpdevLostTest, APortLostInAWriteIsToldOnceAndNothingMoreIsSent) {
    kernel_.FailAt("PPWDATA", 200, ENODEV, true);
    MessageBoxScript boxes{IDOK};
    TheParameterAnswer().pulse = 10;
    const uint64_t start = clockctl::PeekMicros();
    ConfirmThroughTheDialog(kModeWriteGAL);
    WriteGAL(0, fusemap);
    const uint64_t took = clockctl::PeekMicros() - start;

    const std::string lost = "LPT1: Lost /dev/parport0 in the middle of an operation: No such "
                             "device. Nothing more was sent to the board, so the operation is "
                             "incomplete (a chip may be partly written or erased). Check the "
                             "adapter and its cable, then start the program again.";
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{lost});
    EXPECT_EQ(engine::MessageBoxLog().back().flags, MB_ICONEXCLAMATION | MB_OK);
    EXPECT_EQ(portfailed, 1);
    const std::vector<RecordedCall> calls = kernel_.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().text.substr(0, 7), "PPWDATA") << kernel_.Texts();
    // Power-up's 120 ms and a row or two; the whole write would take over 700 ms.
    EXPECT_LT(took, 200000u);

    // The next command tells it again, once, and never opens or claims the port anew.
    boxes.Push(IDOK);
    ReadPES(0, pes);
    EXPECT_EQ(boxes.Texts().size(), 2u);
    EXPECT_EQ(boxes.Texts().back(), lost);
    EXPECT_EQ(kernel_.Calls().size(), calls.size());
    portio::DetachAllPorts();
    EXPECT_EQ(kernel_.Count("PPCLAIM"), 1);
    EXPECT_TRUE(kernel_.Texts().ends_with(", PPRELEASE, close")) << kernel_.Texts();
}

TEST_F(PpdevLostTest, APortLostInTheLastWriteOfAPowerDownIsToldAtOnce) {
    // TurnOff's control writes: P/V low, VPP off, P/V high, VCC off.
    kernel_.FailAt("PPWCONTROL", 3, EIO, true);
    MessageBoxScript boxes{IDOK};
    TurnOff();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("Input/output error"), std::string::npos) << boxes.Texts()[0];
    EXPECT_EQ(portfailed, 1);
}

TEST_F(PpdevLostTest, OnlyTheLostPortsWaitsAreCutShort) {
    kernel_.FailAt("PPWDATA", 0, ENODEV, true);
    MessageBoxScript boxes{IDOK};
    SetSDIN(1);
    ASSERT_EQ(portfailed, 1);
    for (bool lost : {true, false}) {
        // The person picks another port, which the next power-down drives with every wait.
        PortRecorder other(0x278);
        lptport[1] = 0x278;
        lpt = lost ? 0 : 1;
        const uint64_t start = clockctl::PeekMicros();
        Delay(2);
        EXPECT_EQ(clockctl::PeekMicros() - start >= 2000, !lost);
    }
}

// The whole program on the emulated board through ppdev, the port lost inside a command.
class PpdevProgramTest : public ui_test::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        kernel_.PassTo(board::EmulatedBoard::Device(), board_.Context());
        portio::AttachPort(ui_test::kBase, &kPpdevPort,
                           MakePpdevContext("/dev/parport0", ui_test::kBase));
        board_.NewChip(board_test::ChipOf(GAL16V8));
    }
    // Types `text`, loses the port at the `nth` call starting with `call` and clicks `button`;
    // the lost port's box and the save question at exit are the only boxes.
    void LoseIn(int button, const std::string& text, const char* call, int nth) {
        MessageBoxScript boxes{IDOK, IDNO};
        Run([&](HWND dlg) {
            engine::UserSelect(dlg, kTypeList, GAL16V8 - 1);
            engine::UserType(dlg, kEditor, text);
            kernel_.FailAt(call, nth, ENODEV, true);
            engine::UserClick(dlg, button);
            EXPECT_EQ(engine::Control(dlg, kEditor)->text, text);
            engine::UserClose(dlg);
        });
        ASSERT_EQ(boxes.Texts().size(), 2u);
        EXPECT_EQ(boxes.Texts()[0].rfind("LPT1: Lost /dev/parport0", 0), 0u) << boxes.Texts()[0];
    }
    static std::string SecuredMap() {
        std::vector<char> map(kFuseMapSize, 1);
        std::vector<char> text(kGalBufferSize + 1, 0);
        FormatJEDEC(GAL16V8, map.data(), text.data());
        std::string jedec(text.data());
        jedec.replace(jedec.find("*G0*"), 4, "*G1*");
        return jedec;
    }
    KernelRecorder kernel_;
};

// The signature is read in the first hundred status reads; the array needs thousands.
TEST_F(PpdevProgramTest, ReadGalThatLosesThePortLeavesTheEditorAlone) {
    LoseIn(5, "keep this text", "PPRSTATUS", 300);
}

TEST_F(PpdevProgramTest, VerifyThatLosesThePortGivesNoVerdict) {
    LoseIn(12, SecuredMap(), "PPRSTATUS", 300);
}

TEST_F(PpdevProgramTest, WriteGalThatLosesThePortAsksNothingAboutTheSecurityFuse) {
    LoseIn(6, SecuredMap(), "PPWDATA", 1000);
}

} // namespace
