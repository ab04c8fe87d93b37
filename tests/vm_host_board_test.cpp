// The board behind QEMU's host parallel port: each ppdev request reaches the register it
// names, every access is traced at its address, and each step keeps its own trace and rules.
#include "vm/host_board.h"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <linux/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>

#include "support/engine_support.h"
#include "vm/trace_match.h"

namespace {

class HostBoardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hostboard::Settings s;
        s.chipFile = dir.File("chip.txt");
        s.outputDir = dir.Path();
        s.stepFile = dir.File("step");
        std::string error;
        ASSERT_TRUE(hostboard::Start(s, &error)) << error;
    }
    void TearDown() override { hostboard::Stop(); }

    // The host driver's way: a new file renamed over the old one.
    void BeginStep(const std::string& name) {
        WriteFileBytes(dir.File("step.new"), name + "\n");
        ASSERT_EQ(std::rename(dir.File("step.new").c_str(), dir.File("step").c_str()), 0);
    }
    int Write(unsigned long request, uint8_t value) { return hostboard::Serve(request, &value); }
    uint8_t Read(unsigned long request) {
        uint8_t value = 0;
        EXPECT_EQ(hostboard::Serve(request, &value), 0);
        return value;
    }

    TempDir dir;
};

TEST_F(HostBoardTest, EachRequestReachesItsRegisterAndIsTracedAtItsAddress) {
    BeginStep("regs");
    EXPECT_EQ(Write(PPWCONTROL, 0x06), 0); // resting: VCC off, VPP off
    EXPECT_EQ(Write(PPWDATA, 0x7F), 0);
    EXPECT_EQ(Read(PPRDATA), 0x7F);
    EXPECT_EQ(Read(PPRCONTROL), 0x06);
    EXPECT_EQ(Read(PPRSTATUS), 0x3F);   // unpowered: SDOUT low
    ppdev_frob_struct frob{0x04, 0x00}; // INIT low: VCC on
    EXPECT_EQ(hostboard::Serve(PPFCONTROL, &frob), 0);
    for (unsigned long quiet : {PPCLAIM, PPEXCL, PPRELEASE})
        EXPECT_EQ(hostboard::Serve(quiet, nullptr), 0);
    int unknown = 0;
    EXPECT_EQ(hostboard::Serve(PPGETTIME, &unknown), ENOTTY);
    hostboard::Stop();

    std::vector<tracematch::Access> trace;
    std::string error;
    ASSERT_TRUE(tracematch::ReadTrace(dir.File("host-regs.trace"), &trace, &error)) << error;
    std::vector<std::string> seen;
    for (const auto& a : trace)
        seen.push_back(tracematch::Describe(a));
    EXPECT_EQ(seen, (std::vector<std::string>{"W 037A 06", "W 0378 7F", "R 0378 7F", "R 037A 06",
                                              "R 0379 3F", "W 037A 02"}));
}

TEST_F(HostBoardTest, AStepKeepsTheRulesBrokenInItWithHowLongTheBadStateLasted) {
    Write(PPWCONTROL, 0x06);
    BeginStep("claim");
    Write(PPWCONTROL, 0x0C); // what a claim restores: VPP on, VCC off
    Write(PPWDATA, 0x01);
    BeginStep("later"); // the bad state goes on into the next step
    Write(PPWDATA, 0x02);
    Write(PPWCONTROL, 0x06); // ended by our resting value
    hostboard::Stop();

    tracematch::StepRecord claim, later;
    std::string error;
    ASSERT_TRUE(tracematch::ReadRules(dir.File("host-claim.rules"), &claim, &error)) << error;
    ASSERT_TRUE(tracematch::ReadRules(dir.File("host-later.rules"), &later, &error)) << error;
    EXPECT_EQ(claim.startControl, 0x06);
    ASSERT_EQ(claim.rules.size(), 1u);
    EXPECT_EQ(claim.rules[0].line, 1u);
    EXPECT_EQ(claim.rules[0].lasted, -1); // still so when the step ended
    EXPECT_EQ(claim.endControl, 0x0C);

    ASSERT_EQ(later.rules.size(), 1u);
    EXPECT_EQ(later.rules[0].line, 0u); // inherited from the step before
    EXPECT_GE(later.rules[0].lasted, 0);
    EXPECT_EQ(later.endControl, 0x06);
}

} // namespace
