// board-test end to end on the emulated board with an empty socket, answered by a script: the
// state each step holds, read back from the port trace; VPP only with VCC, only for the
// countdown, and off while the person answers; the board at rest between the steps; the lines
// answered n named at the end; and the plain list of states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"
#include "port/wiring.h"

namespace {

using namespace clitest;

// The lines in the order board-test takes them, each with the register bits it alone sets
// while it is tested (STB rests high, so it is tested by its low state).
struct Step {
    const char* name;
    wiring::Line line;
    uint8_t dataMask; // the data register's bit for SDIN, SCLK and the row lines
};
const std::vector<Step> kSteps = {
    {"VCC", wiring::VCC, 0},     {"VPP", wiring::VPP, 0},     {"PV", wiring::PV, 0},
    {"STB", wiring::STB, 0},     {"SCLK", wiring::SCLK, 0x80}, {"SDIN", wiring::SDIN, 0x01},
    {"ROW0", wiring::ROW, 0x02}, {"ROW1", wiring::ROW, 0x04}, {"ROW2", wiring::ROW, 0x08},
    {"ROW3", wiring::ROW, 0x10}, {"ROW4", wiring::ROW, 0x20}, {"ROW5", wiring::ROW, 0x40},
};

// One powered span of the trace: the register values written while VCC was on.
struct Span {
    std::vector<std::pair<uint8_t, uint8_t>> states; // data, control after each write
    uint64_t vppFrom = 0, vppTo = 0; // micros of the writes that raise VPP and end it
    bool vpp = false;
};

std::vector<Span> PoweredSpans(const std::vector<Access>& trace, bool* vppWithoutVcc) {
    std::vector<Span> spans;
    uint8_t data = 0, control = wiring::kRestingControl;
    bool powered = false;
    *vppWithoutVcc = false;
    for (const Access& a : trace) {
        if (a.kind != 'W') continue;
        if (a.address == 0x378) data = static_cast<uint8_t>(a.value);
        if (a.address == 0x37A) control = static_cast<uint8_t>(a.value);
        const bool vcc = wiring::On(control, wiring::VCC), vpp = wiring::On(control, wiring::VPP);
        if (vpp && !vcc) *vppWithoutVcc = true;
        if (vcc && !powered) spans.emplace_back();
        powered = vcc;
        if (!vcc) continue;
        Span& s = spans.back();
        s.states.emplace_back(data, control);
        if (vpp && !s.vpp) s.vppFrom = a.micros;
        if (!vpp && s.vpp && s.vppTo == 0) s.vppTo = a.micros; // the write that ends it
        s.vpp = s.vpp || vpp;
    }
    return spans;
}

// The step's line alone high (STB alone low), everything else low, VPP off.
bool HoldsTheLine(const Step& step, uint8_t data, uint8_t control) {
    const bool stbHigh = wiring::High(control, wiring::STB);
    const bool pvHigh = wiring::High(control, wiring::PV);
    if (wiring::On(control, wiring::VPP)) return false;
    switch (step.line) {
    case wiring::PV:
        return pvHigh && stbHigh && data == 0;
    case wiring::STB:
        return !stbHigh && !pvHigh && data == 0;
    default:
        return !pvHigh && stbHigh && data == step.dataMask;
    }
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class CliBoardTestTest : public CliTest {
  protected:
    Result BoardTest(const std::string& answers) {
        const std::string script = File("answers.txt");
        WriteFileBytes(script, answers);
        SetInput(script);
        return Cli({"--virtual", "GAL16V8", "--chip", Chip(), "--fault", "empty", "--trace",
                    File("trace.txt"), "board-test"});
    }
};

TEST_F(CliBoardTestTest, EachLineIsHeldAloneAndTheFailedOnesAreNamed) {
    // 22 states: VCC, VPP, then high and low of the other ten; n for VPP and ROW3 high.
    std::string answers = "y\nn\n";
    for (int k = 0; k < 20; ++k)
        answers += k == 14 ? "n\n" : "y\n";
    const Result r = BoardTest(answers);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "board-test: the meter did not show VPP (DB-25 pin 14 (AUTOFEED)), "
                                "ROW3 (DB-25 pin 6 (D4))"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "board-test 22 of 22: ROW5 low: DB-25 pin 8 (D6) at 0 V")) << r.err;
    EXPECT_TRUE(Contains(r.err, "SDOUT (DB-25 pin 10, ACK) reads 1: with no chip nothing drives "
                                "it and the status input floats high"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "  VPP on: 3\n  VPP on: 2\n  VPP on: 1\n  VPP off\n")) << r.err;
    EXPECT_FALSE(Contains(r.err, "rule broken")) << r.err;

    const std::vector<Access> trace = ParseTrace(ReadFileBytes(File("trace.txt")));
    EXPECT_EQ(ReplayRules(trace, board::ChipType::GAL16V8), "");
    bool vppWithoutVcc = false;
    const std::vector<Span> spans = PoweredSpans(trace, &vppWithoutVcc);
    EXPECT_FALSE(vppWithoutVcc);
    // The board rests between the steps: one powered span each, and rests at the end.
    ASSERT_EQ(spans.size(), kSteps.size());
    ASSERT_FALSE(trace.empty());
    for (auto it = trace.rbegin(); it != trace.rend(); ++it)
        if (it->kind == 'W' && it->address == 0x37A) {
            EXPECT_EQ(it->value, wiring::kRestingControl);
            break;
        }
    for (size_t k = 0; k < kSteps.size(); ++k) {
        SCOPED_TRACE(kSteps[k].name);
        const Span& s = spans[k];
        // VPP in its own step only, and for the countdown only.
        EXPECT_EQ(s.vpp, kSteps[k].line == wiring::VPP);
        if (s.vpp) {
            EXPECT_GE(s.vppTo - s.vppFrom, 2900000u);
            EXPECT_LE(s.vppTo - s.vppFrom, 3100000u);
        }
        if (kSteps[k].line == wiring::VCC || kSteps[k].line == wiring::VPP) continue;
        size_t held = s.states.size();
        for (size_t i = 0; i < s.states.size() && held == s.states.size(); ++i)
            if (HoldsTheLine(kSteps[k], s.states[i].first, s.states[i].second)) held = i;
        ASSERT_LT(held, s.states.size());
        // A data line goes low again after it was held high, before the power-down.
        if (kSteps[k].dataMask) {
            ASSERT_LT(held + 1, s.states.size());
            EXPECT_EQ(s.states[held + 1].first, 0);
        }
    }
}

// q, or the end of the answers, stops the test with the board at rest.
TEST_F(CliBoardTestTest, QuittingStopsWithTheBoardAtRest) {
    for (const std::string& answers : {std::string("y\ny\nq\n"), std::string("y\n")}) {
        SCOPED_TRACE(answers);
        const Result r = BoardTest(answers);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, "board-test: stopped; not tested to the end: ")) << r.err;
        EXPECT_TRUE(Contains(r.err, " ROW5\n")) << r.err;
        EXPECT_FALSE(Contains(r.err, "rule broken")) << r.err;
        const std::vector<Access> trace = ParseTrace(ReadFileBytes(File("trace.txt")));
        uint8_t control = 0;
        for (const Access& a : trace)
            if (a.kind == 'W' && a.address == 0x37A) control = static_cast<uint8_t>(a.value);
        EXPECT_EQ(control, wiring::kRestingControl);
    }
    // An answer that is none of them is asked again.
    const Result r = BoardTest("maybe\ny\nq\n");
    EXPECT_TRUE(Contains(r.err, "answer y (the meter shows it), n (it does not) or q")) << r.err;
    EXPECT_TRUE(Contains(r.err, "board-test 2 of 22: VPP on for 3 s")) << r.err;
}

// SDOUT held low with VCC on may be a chip left in the socket: after the warning and the VCC
// question the test stops, VPP never raised, the rest named as untested.
TEST_F(CliBoardTestTest, SdoutHeldLowStopsTheTestBeforeVpp) {
    const std::string script = File("answers.txt");
    WriteFileBytes(script, "y\ny\ny\n");
    SetInput(script);
    const Result r = Cli({"--virtual", "GAL16V8", "--chip", Chip(), "--fault", "empty", "--fault",
                          "SDOUT=0", "--trace", File("trace.txt"), "board-test"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "reads 0 with VCC on: with the socket empty something holds it "
                                "low"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "board-test: stopped before VPP, since SDOUT is held low")) << r.err;
    EXPECT_TRUE(Contains(r.err, "not tested to the end: VPP PV STB")) << r.err;
    EXPECT_EQ(Count(r.err, "[y]es/[n]o/[q]uit"), 1) << r.err;
    const std::vector<Access> trace = ParseTrace(ReadFileBytes(File("trace.txt")));
    bool vppWithoutVcc = false;
    const std::vector<Span> spans = PoweredSpans(trace, &vppWithoutVcc);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_FALSE(spans[0].vpp);
    EXPECT_FALSE(vppWithoutVcc);
}

// The list for a logic probe needs no port and names every state with its DB-25 pin; the type
// names the supply pins of its socket.
TEST_F(CliBoardTestTest, TheListOfStatesTouchesNoPort) {
    Result r = Cli({"board-test", "--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\n1. VCC on: DB-25 pin 16 (INIT) at 0 V")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\n2. VPP on for 3 s, VCC on: DB-25 pin 14 (AUTOFEED)")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\n6. STB low: DB-25 pin 1 (STROBE) at 0 V")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\n22. ROW5 low: DB-25 pin 8 (D6) at 0 V")) << r.out;
    EXPECT_FALSE(Contains(r.out, "\n23.")) << r.out;
    r = Cli({"--type", "ATF16V8B", "board-test", "--list"});
    EXPECT_TRUE(Contains(r.out, "pin 20 against pin 10 (GND) of the ATF16V8B's socket")) << r.out;
    r = Cli({"--list", "detect"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "--list belongs to board-test, not to detect")) << r.err;
}

} // namespace
