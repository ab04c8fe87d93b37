// Matching the guest's port writes to the host board's, and reading the host board's rules.
#include "vm/trace_match.h"

#include <gtest/gtest.h>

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

TEST(TraceMatch, FindsTheKernelsWritesBeforeOursAndTheDropsBetween) {
    struct Case {
        const char* what;
        std::vector<Access> guest, host;
        bool matches;
        size_t first, end, dropped;
    };
    const Case cases[] = {
        {"the claim's 0C before ours, our repeated 7F dropped",
         Trace({{0x37A, 0x06}, {0x378, 0x7F}, {0x378, 0x7F}, {0x37A, 0x02}}),
         Trace({{0x37A, 0x0C}, {0x37A, 0x06}, {0x378, 0x7F}, {0x37A, 0x02}}), true, 1, 4, 1},
        {"a guard's writes after ours", Trace({{0x37A, 0x02}}),
         Trace({{0x37A, 0x02}, {0x37A, 0x06}, {0x37A, 0x0E}}), true, 0, 1, 0},
        {"a data write that reached the board as a control write",
         Trace({{0x37A, 0x06}, {0x378, 0x7F}}), Trace({{0x37A, 0x06}, {0x37A, 0x7F}}), false},
        {"a write that never reached the board", Trace({{0x37A, 0x06}, {0x378, 0x55}}),
         Trace({{0x37A, 0x06}}), false},
        {"writes in another order", Trace({{0x378, 0x11}, {0x378, 0x22}, {0x378, 0x33}}),
         Trace({{0x378, 0x11}, {0x378, 0x33}, {0x378, 0x22}}), false},
    };
    for (const Case& c : cases) {
        std::string error;
        // The host's registers start at data 00, control 04; a guest write of 04 is a repeat.
        const auto match = tracematch::MatchWrites(c.guest, c.host, 0x00, 0x04, &error);
        ASSERT_EQ(match.has_value(), c.matches) << c.what << ": " << error;
        if (!match) {
            EXPECT_NE(error.find("guest line"), std::string::npos) << c.what << ": " << error;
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
