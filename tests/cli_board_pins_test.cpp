// What the board's pins show (the VCD file: behind an adapter's model the model draws it at
// the times the adapter sets the pins) through the parallel port and each adapter's model, on
// the real clock: board-test answered y at every question, each state on the pins while its
// question waits and VPP on for its whole countdown; and a write stopped by SIGSTOP in a
// programming pulse, which fails with the board powered down and VPP held no longer than the
// pulse and the watchdog's margin.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "cli_fixture.h"
#include "port/wiring.h"

namespace {

using namespace clitest;

// The lines of a VCD file by name, as they stand at its end, and when VPP was on.
struct Pins {
    std::map<std::string, int> level; // -1 while unknown (x)
    uint64_t lastVppMicros = 0;  // the length of the last time VPP was on
    uint64_t stillVppMicros = 0; // the longest time VPP was on with no line changing
    bool vppOn = false;
};

Pins ReadPins(const std::string& vcd) {
    Pins pins;
    std::map<std::string, std::string> names; // id -> name
    std::istringstream in(vcd);
    std::string line;
    uint64_t now = 0, vppFrom = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "$var") {
            std::string kind, width, id, name;
            words >> kind >> width >> id >> name;
            names[id] = name;
            pins.level[name] = -1;
            continue;
        }
        if (first.empty() || first[0] == '$') continue;
        if (first[0] == '#') {
            const uint64_t next = std::stoull(first.substr(1));
            if (pins.vppOn) pins.stillVppMicros = std::max(pins.stillVppMicros, next - now);
            now = next;
            continue;
        }
        std::string id, value;
        if (first[0] == 'b') {
            words >> id;
            value = first.substr(1);
        } else {
            id = first.substr(1);
            value = first.substr(0, 1);
        }
        if (!names.count(id)) continue;
        const int level = value.find('x') != std::string::npos ? -1 : std::stoi(value, nullptr, 2);
        if (names[id] == "VPP") {
            if (level == 1 && !pins.vppOn) vppFrom = now;
            if (level != 1 && pins.vppOn) pins.lastVppMicros = now - vppFrom;
            pins.vppOn = level == 1;
        }
        pins.level[names[id]] = level;
    }
    return pins;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The lines board-test's questions ask about, in order, with the state each holds.
struct Question {
    const char* line; // the VCD's name; "" for the VPP question, asked at rest
    int level;
};
std::vector<Question> Questions() {
    std::vector<Question> q = {{"VCC", 1}, {"", 0}};
    for (const char* line : {"PV", "STB", "SCLK", "SDIN"})
        for (int level : {1, 0})
            q.push_back({line, level});
    for (int bit = 0; bit < 6; ++bit)
        for (int level : {1, 0})
            q.push_back({"ROW", level << bit});
    return q;
}

// What is wrong with the pins while question `q` waits, "" when nothing.
std::string Wrong(const Pins& pins, const Question& q) {
    std::map<std::string, int> want = {{"VCC", 1}, {"VPP", 0}, {"PV", 0}, {"STB", 1},
                                       {"SCLK", 0}, {"SDIN", 0}, {"ROW", 0}};
    if (*q.line == 0) want = {{"VCC", 0}, {"VPP", 0}};
    else if (std::string(q.line) != "VCC") want[q.line] = q.level;
    std::string wrong;
    for (const auto& [line, level] : want)
        if (pins.level.at(line) != level)
            wrong += line + " " + std::to_string(pins.level.at(line)) + " (not " +
                     std::to_string(level) + ") ";
    return wrong;
}

class CliBoardPinsTest : public CliTest, public ::testing::WithParamInterface<const char*> {
  protected:
    std::vector<std::string> Via() const {
        const std::string via = GetParam();
        if (via == "parport") return {};
        return {"--via", via};
    }
};

TEST_P(CliBoardPinsTest, BoardTestHoldsEachStateOnThePinsWhileItsQuestionWaits) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    fcntl(input[1], F_SETFD, FD_CLOEXEC);
    SetInput("/proc/self/fd/" + std::to_string(input[0]));
    std::vector<std::string> args = {"--virtual", "GAL16V8",   "--chip",   Chip(),
                                     "--fault",   "empty",     "--real-time", "--vcd",
                                     File("pins.vcd")};
    for (const std::string& a : Via())
        args.push_back(a);
    args.push_back("board-test");
    const pid_t pid = Spawn(args);
    close(input[0]);
    const std::vector<Question> questions = Questions();
    for (size_t k = 0; k < questions.size(); ++k) {
        SCOPED_TRACE("question " + std::to_string(k + 1));
        bool asked = false;
        for (int i = 0; i < 2000 && !asked; ++i) {
            asked = Count(ReadFileBytes(File("stderr")), "[y]es/[n]o/[q]uit") > static_cast<int>(k);
            if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(asked) << ReadFileBytes(File("stderr"));
        // The question waits; what the pins show now is what a meter shows.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const Pins pins = ReadPins(ReadFileBytes(File("pins.vcd")));
        EXPECT_EQ(Wrong(pins, questions[k]), "");
        if (*questions[k].line == 0) {
            // The countdown held VPP on the pins for its three seconds, and it is off now.
            EXPECT_GE(pins.lastVppMicros, 2990000u);
            EXPECT_LE(pins.lastVppMicros, 3300000u);
        }
        ASSERT_EQ(write(input[1], "y\n", 2), 2);
    }
    close(input[1]);
    const Result r = Wait(pid);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "board-test: every line showed its states")) << r.err;
    SetInput("");
}

// A write with 100 ms programming pulses stopped by SIGSTOP in one of them (the trace shows
// the program's accesses: it has just begun a pulse) and let go 400 ms later.
TEST_P(CliBoardPinsTest, AWriteStoppedInAPulseFailsWithThePinsAtRest) {
    const std::string trace = File("trace.txt");
    WriteFileBytes(trace, "");
    std::vector<std::string> args = {"--virtual", "GAL16V8", "--chip",  Chip(),
                                     "--type",    "GAL16V8", "--real-time", "--yes",
                                     "--no-verify", "--pulse", "100",   "--trace",
                                     trace,       "--vcd",   File("pins.vcd")};
    for (const std::string& a : Via())
        args.push_back(a);
    args.insert(args.end(), {"write", kOwn + "gal16v8-simple-gates.jed"});
    SetOwnGroup(true);
    const pid_t pid = Spawn(args);
    bool caught = false;
    for (int i = 0; i < 20000 && !caught; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<Access> so_far = ParseTrace(ReadFileBytes(trace));
        int begun = 0;
        for (const Access& a : so_far)
            if (a.kind == 'W' && a.address == 0x37A && VccOn(a.value) && VppOn(a.value) &&
                (a.value & 1))
                ++begun;
        caught = begun >= 3 && so_far.back().kind == 'W' && so_far.back().address == 0x37A &&
                 (so_far.back().value & 1);
    }
    ASSERT_TRUE(caught) << "no programming pulse was caught";
    kill(pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    kill(pid, SIGCONT);
    const Result r = Wait(pid);
    SetOwnGroup(false);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "the operation was stopped with the programming voltage on; the "
                                "board was powered down"))
        << r.err;
    const Pins pins = ReadPins(ReadFileBytes(File("pins.vcd")));
    EXPECT_EQ(pins.level.at("VCC"), 0);
    EXPECT_EQ(pins.level.at("VPP"), 0);
    // The pulse (the wait the program announced), the watchdog's margin and its scheduling:
    // far below the 400 ms of the stop.
    EXPECT_LE(pins.stillVppMicros, 100000u + 20000u + 40000u);
}

INSTANTIATE_TEST_SUITE_P(EachPort, CliBoardPinsTest,
                         ::testing::Values("parport", "ftdi", "gpio"));

} // namespace
