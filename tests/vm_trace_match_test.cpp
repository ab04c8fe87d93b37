// Matching the guest's port writes to the host board's, and reading the host board's rules.
#include "vm/trace_match.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "support/engine_support.h"

namespace {

using tracematch::Access;

std::vector<Access> Trace(std::initializer_list<std::pair<uint16_t, uint8_t>> writes) {
    std::vector<Access> trace;
    size_t line = 1;
    for (const auto& [address, value] : writes)
        trace.push_back({line * 10, true, address, value, line}), ++line;
    return trace;
}

TEST(TraceMatch, AcceptsTheKernelsClaimAloneBeforeOursAndTheDropsBetween) {
    struct Case {
        const char* what;
        uint8_t startControl; // the host's control register when the step began
        std::vector<Access> guest, host;
        bool matches;
        size_t first, end, dropped;
    };
    const Case cases[] = {
        {"the claim's 0C before ours, our repeated 7F dropped", 0x06,
         Trace({{0x37A, 0x06}, {0x378, 0x7F}, {0x378, 0x7F}, {0x37A, 0x02}}),
         Trace({{0x37A, 0x0C}, {0x37A, 0x06}, {0x378, 0x7F}, {0x37A, 0x02}}), true, 1, 4, 1},
        {"the claim of a port with an interrupt", 0x06, Trace({{0x37A, 0x06}}),
         Trace({{0x37A, 0x1C}, {0x37A, 0x06}}), true, 1, 2, 0},
        {"the claim's 0C already there, so QEMU dropped it", 0x0C, Trace({{0x37A, 0x06}}),
         Trace({{0x37A, 0x06}}), true, 0, 1, 0},
        {"a guard's writes after ours", 0x06, Trace({{0x37A, 0x06}, {0x37A, 0x02}}),
         Trace({{0x37A, 0x0C}, {0x37A, 0x06}, {0x37A, 0x02}, {0x37A, 0x06}, {0x37A, 0x0E}}),
         true, 1, 3, 0},
        // Nothing but the claim is the kernel's: VCC and VPP switched on before ours are not.
        {"more writes before ours than the claim", 0x06, Trace({{0x37A, 0x06}}),
         Trace({{0x37A, 0x0C}, {0x37A, 0x08}, {0x378, 0x00}, {0x378, 0xFF}, {0x37A, 0x06}}),
         false},
        {"a guest without a claim (direct I/O)", 0x06, Trace({{0x37A, 0x06}, {0x378, 0x7F}}),
         Trace({{0x378, 0x7F}}), false},
        {"a data write that reached the board as a control write", 0x0C,
         Trace({{0x37A, 0x06}, {0x378, 0x7F}}), Trace({{0x37A, 0x06}, {0x37A, 0x7F}}), false},
        {"a write that never reached the board", 0x0C, Trace({{0x37A, 0x06}, {0x378, 0x55}}),
         Trace({{0x37A, 0x06}}), false},
        {"writes in another order", 0x0C, Trace({{0x378, 0x11}, {0x378, 0x22}, {0x378, 0x33}}),
         Trace({{0x378, 0x11}, {0x378, 0x33}, {0x378, 0x22}}), false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto match = tracematch::MatchWrites(c.guest, c.host, 0x00, c.startControl, &error);
        ASSERT_EQ(match.has_value(), c.matches) << c.what << ": " << error;
        if (!match) {
            EXPECT_TRUE(error.find("guest line") != std::string::npos ||
                        error.find("no claim") != std::string::npos)
                << c.what << ": " << error;
            continue;
        }
        EXPECT_EQ(match->first, c.first) << c.what;
        EXPECT_EQ(match->end, c.end) << c.what;
        EXPECT_EQ(match->dropped, c.dropped) << c.what;
    }
}

TEST(TraceMatch, ARuleIsLaidAtTheDoorOfTheWriteThatBrokeIt) {
    // Host lines 1 and 2 the kernel's claim, 3 to 5 ours, 6 and 7 a guard's.
    const auto host = Trace({{0x37A, 0x0C},
                             {0x37A, 0x0E},
                             {0x37A, 0x06},
                             {0x378, 0x7F},
                             {0x37A, 0x02},
                             {0x37A, 0x03},
                             {0x37A, 0x07}});
    const tracematch::Match match{2, 5, 0};
    const std::pair<size_t, tracematch::Whose> cases[] = {
        {0, tracematch::Whose::Kernel}, // the state the step began in
        {1, tracematch::Whose::Kernel}, {2, tracematch::Whose::Kernel},
        {3, tracematch::Whose::Ours},   {5, tracematch::Whose::Ours},
        {6, tracematch::Whose::After},  {7, tracematch::Whose::After},
    };
    for (const auto& [line, whose] : cases) {
        tracematch::BrokenRule rule;
        rule.line = line;
        EXPECT_EQ(tracematch::WhoseRule(rule, host, match), whose) << "host line " << line;
    }
}

TEST(TraceMatch, ReadsTracesAndRulesAndNamesTheLineItCannotRead) {
    TempDir dir;
    WriteFileBytes(dir.File("good.trace"), "12 W 037A 0C\n30 R 0379 7F\n");
    std::vector<Access> trace;
    std::string error;
    ASSERT_TRUE(tracematch::ReadTrace(dir.File("good.trace"), &trace, &error)) << error;
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(tracematch::Describe(trace[1]), "R 0379 7F");
    EXPECT_EQ(trace[1].micros, 30u);
    EXPECT_EQ(tracematch::Writes(trace).size(), 1u);

    WriteFileBytes(dir.File("bad.trace"), "12 W 037A 0C\n30 X 0379 7F\n");
    EXPECT_FALSE(tracematch::ReadTrace(dir.File("bad.trace"), &trace, &error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;

    WriteFileBytes(dir.File("step.rules"), "start 00 06\n"
                                           "rule 1 28 337 VPP on while VCC is off: at the claim\n"
                                           "rule 9 50 - clocking while unpowered: SCLK fell\n"
                                           "rule 12 90 open VPP on while VCC is off: again\n"
                                           "end 7F 0C\n");
    tracematch::StepRecord record;
    ASSERT_TRUE(tracematch::ReadRules(dir.File("step.rules"), &record, &error)) << error;
    EXPECT_EQ(record.startControl, 0x06);
    EXPECT_EQ(record.endData, 0x7F);
    ASSERT_EQ(record.rules.size(), 3u);
    EXPECT_EQ(record.rules[0].lasted, 337);
    EXPECT_EQ(record.rules[0].text, "VPP on while VCC is off: at the claim");
    EXPECT_FALSE(record.rules[1].lasting);
    EXPECT_TRUE(record.rules[2].lasting);
    EXPECT_EQ(record.rules[2].lasted, -1);

    // A run cut short leaves no end line: that is no record to trust.
    WriteFileBytes(dir.File("cut.rules"), "start 00 06\n");
    EXPECT_FALSE(tracematch::ReadRules(dir.File("cut.rules"), &record, &error));
}

} // namespace

// vmcheck same: the guest's writes are the emulated board's after exactly one resting write
// (ppdev's at the claim); any other write first, even a harmless-looking one, fails.
TEST(VmCheck, SameAcceptsOneLeadingRestingWriteAndNothingElse) {
    TempDir dir;
    const std::string emulated = "1 W 037A 0E\n2 W 0378 7F\n3 W 037A 0A\n";
    WriteFileBytes(dir.File("emulated.trace"), emulated);
    struct Case {
        const char* what;
        std::string first; // the guest's writes before the emulated board's
        int status;
    };
    const Case cases[] = {
        {"the resting write at the claim", "0 W 037A 06\n", 0},
        {"no write of its own", "", 1},
        {"two resting writes", "0 W 037A 06\n0 W 037A 06\n", 1},
        {"more writes before ours", "0 W 037A 06\n0 W 037A 08\n0 W 0378 00\n0 W 0378 FF\n", 1},
    };
    const std::string vmcheck = std::string(MORVENIX_BINARY_DIR) + "/vm/morvenix-vmcheck";
    for (const Case& c : cases) {
        WriteFileBytes(dir.File("guest.trace"), c.first + emulated);
        const std::string command = vmcheck + " same write " + dir.File("guest.trace") + " " +
                                    dir.File("emulated.trace") + " >/dev/null";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.what;
    }
}
