// The bench's record end to end: a serial file that cannot serve and a log that cannot keep
// the record refuse the run before any chip is powered; a batch ends when the numbers run out;
// a log that fills up mid-batch keeps whole lines only; the chip cut by Ctrl-C gets its line;
// numbered chips verify with their numbers checked.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"

namespace {

using namespace clitest;

const std::string kMap = kOwn + "gal16v8-simple-gates.jed";

bool EverPowered(const std::string& trace) {
    for (const Access& a : ParseTrace(ReadFileBytes(trace)))
        if (a.kind == 'W' && a.address == 0x37A && VccOn(a.value)) return true;
    return false;
}

class BenchRecordTest : public CliTest {
  protected:
    std::vector<std::string> Bench() {
        return {"--virtual", "GAL16V8", "--chip", Chip(), "--type", "GAL16V8", "--yes",
                "--trace", File("bench.trace")};
    }
};

// Each serial file that cannot keep the next number is refused before VCC is switched on,
// its contents never shown.
TEST_F(BenchRecordTest, ASerialFileThatCannotServeIsRefusedBeforePower) {
    const std::string dir = File("serial-dir"), fifo = File("serial.fifo");
    std::filesystem::create_directories(dir);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string readOnly = File("read-only.serial");
    WriteFileBytes(readOnly, "100\n");
    chmod(readOnly.c_str(), 0444);
    struct Case {
        std::string file, contents, says;
    };
    const Case cases[] = {
        {"/dev/null", "", "is a device, not a regular file"},
        {fifo, "", "is a FIFO, not a regular file"},
        {dir, "", "is a directory, not a regular file"},
        {File("empty.serial"), "", "is empty: it must hold the next serial number"},
        {File("garbage.serial"), "\x1b]0;owned\x07\x00\x01", "does not hold one decimal number"},
        {readOnly, "", "is read-only (mode 0444)"},
        {File("past-ues.serial"), "123456789\n", "its next serial number 123456789 has 9 decimal"},
        {File("past-64.serial"), "18446744073709551616\n", "holds a number past 2^64-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.contents.empty() || c.says.find("empty") != std::string::npos)
            WriteFileBytes(c.file, c.contents);
        std::filesystem::remove(File("bench.trace"));
        const Result r = Cli(Bench(), {"--serial", "1", "--serial-file", c.file, "write", kMap});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_TRUE(Contains(r.err, "no chip was touched")) << r.err;
        EXPECT_FALSE(Contains(r.err, "\x1b") || Contains(r.err, "owned")) << "contents shown";
        EXPECT_FALSE(EverPowered(File("bench.trace")));
    }
    EXPECT_EQ(ReadFileBytes(readOnly), "100\n");
}

// The last numbers the UES holds go to the first chips; the next chip is refused before it is
// programmed and the batch ends with its summary instead of asking for more chips.
TEST_F(BenchRecordTest, ABatchEndsWithItsSummaryWhenTheNumbersRunOut) {
    const std::string serial = File("last.serial");
    WriteFileBytes(serial, "99999998\n");
    WriteFileBytes(File("answers.txt"), "\n\n\n\n\n");
    SetInput(File("answers.txt"));
    const Result r = Cli({"--virtual", "GAL16V8", "--chip", File("c%n.txt"), "--type", "GAL16V8",
                          "--serial", "1", "--serial-file", serial, "batch", "write", kMap});
    EXPECT_EQ(r.status, 1) << r.err;
    for (const char* said : {"chip 1: PASS (serial 99999998)", "chip 2: PASS (serial 99999999)",
                             "serial number 100000000 has 9 decimal digits",
                             "batch: no serial number is left for the next chip",
                             "batch: 2 passed, 1 failed; serial numbers used: 99999998 99999999"})
        EXPECT_TRUE(Contains(r.err, said)) << said << "\n" << r.err;
    EXPECT_FALSE(Contains(r.err, "insert chip 4")) << r.err;
    EXPECT_EQ(ReadFileBytes(serial), "100000000\n");
}

// A log that cannot keep the record refuses the run before the first chip: a read-only file
// (root included) and a file that cannot grow (a file size limit standing in for a full
// disk). A log that fills up during a batch keeps its whole lines and stops the batch.
TEST_F(BenchRecordTest, ALogThatCannotKeepTheRecordRefusesTheRun) {
    if (access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit is needed";
    const std::string readOnly = File("read-only.jsonl");
    WriteFileBytes(readOnly, "");
    chmod(readOnly.c_str(), 0444);
    Result r = Cli(Bench(), {"--log", readOnly, "write", kMap});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "the log " + readOnly + " is read-only")) << r.err;
    EXPECT_FALSE(EverPowered(File("bench.trace")));

    const std::string full = File("full.jsonl");
    WriteFileBytes(full, std::string(2000, 'x') + "\n");
    SetLauncher({"/usr/bin/prlimit", "--fsize=2001"});
    r = Cli(Bench(), {"--log", full, "write", kMap});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "could not take the whole line (File too large)")) << r.err;
    EXPECT_TRUE(Contains(r.err, "no chip was touched")) << r.err;
    EXPECT_EQ(ReadFileBytes(full).size(), 2001u);

    // Room for the trial and one chip's line, not two (the chip files are smaller).
    const std::string filling = File("filling.jsonl");
    const std::string before = "{\"pad\": \"" + std::string(20000, 'p') + "\"}\n";
    WriteFileBytes(filling, before);
    // A long name makes each chip's line longer than half the room.
    const std::string map = File(std::string(200, 'm') + ".jed");
    WriteFileBytes(map, ReadFileBytes(kMap));
    SetLauncher({"/usr/bin/prlimit", "--fsize=" + std::to_string(before.size() + 1100)});
    WriteFileBytes(File("answers.txt"), "\n\n\nq\n");
    SetInput(File("answers.txt"));
    r = Cli({"--virtual", "GAL16V8", "--chip", File("c%n.txt"), "--type", "GAL16V8", "--log",
             filling, "batch", "write", map});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "the partial line was removed")) << r.err;
    EXPECT_TRUE(Contains(r.err, "batch: stopped, since the log cannot keep")) << r.err;
    EXPECT_FALSE(Contains(r.err, "insert chip 3")) << r.err;
    EXPECT_EQ(Shell("jq -r .result " + filling), "null\npass\n");
    SetLauncher({});
    r = Cli(Bench(), {"--log", "/dev/full", "write", kMap});
    EXPECT_TRUE(Contains(r.err, "the log /dev/full is a device")) << r.err;
    EXPECT_FALSE(EverPowered(File("bench.trace")));
}

// Three boards drawing from one serial file write at the same time: the lock is held only to
// draw a number, so three take about as long as one (a lock held over the write would take
// three times as long).
TEST_F(BenchRecordTest, ThreeBoardsDrawingNumbersWriteInAboutTheTimeOfOne) {
    const auto timed = [&](std::vector<std::string> ports) {
        std::vector<std::string> args = {"--virtual", "GAL16V8", "--chip", File("t%d.txt"),
                                         "--type", "GAL16V8", "--real-time", "--pulse", "20",
                                         "--yes", "--serial", "1", "--serial-file",
                                         File("timed.serial")};
        args.insert(args.end(), ports.begin(), ports.end());
        args.insert(args.end(), {"write", kMap});
        const auto start = std::chrono::steady_clock::now();
        const Result r = Cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double one = timed({});
    const double three = timed({"--port", "1,2,3"});
    EXPECT_LT(three, 2 * one) << "one board " << one << " s, three " << three << " s";
    EXPECT_EQ(ReadFileBytes(File("timed.serial")), "5\n");
}

// Chips a batch numbered verify in a batch: each passes with its own number told.
TEST_F(BenchRecordTest, ABatchOfNumberedChipsVerifies) {
    WriteFileBytes(File("answers.txt"), "\n\nq\n");
    SetInput(File("answers.txt"));
    const std::vector<std::string> board = {"--virtual", "GAL16V8", "--chip", File("n%n.txt"),
                                            "--type", "GAL16V8"};
    Result r = Cli(board, {"--serial", "300", "batch", "write", kMap});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Cli(board, {"batch", "verify", kMap});
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* said : {"chip 1: PASS (serial 300)", "chip 2: PASS (serial 301)"})
        EXPECT_TRUE(Contains(r.err, said)) << said << "\n" << r.err;
    // A fuse of the array that differs still fails the chip.
    std::ofstream(File("n2.txt"), std::ios::app) << "stuck 3 0\n";
    r = Cli(board, {"batch", "verify", kMap});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "batch: 1 passed, 1 failed")) << r.err;
}

// Ctrl-C in the middle of a batch's chip: that chip gets its "interrupted" line, its number
// goes back to the file, and the line before it is the chip that passed.
TEST_F(BenchRecordTest, TheChipCutByCtrlCGetsItsLine) {
    const std::string log = File("cut.jsonl"), serial = File("cut.serial"),
                      trace = File("cut.trace");
    WriteFileBytes(File("answers.txt"), "\n\n\nq\n");
    SetInput(File("answers.txt"));
    WriteFileBytes(trace, "");
    const pid_t pid = Spawn({"--virtual", "GAL16V8", "--chip", File("c%n.txt"), "--type",
                             "GAL16V8", "--real-time", "--pulse", "100", "--trace", trace,
                             "--serial", "7", "--serial-file", serial, "--log", log, "batch",
                             "write", kMap});
    ASSERT_GT(pid, 0);
    bool programming = false;
    for (int i = 0; i < 20000 && !programming; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int strobes = 0;
        for (const Access& a : ParseTrace(ReadFileBytes(trace)))
            if (a.kind == 'W' && a.address == 0x37A && VccOn(a.value) && VppOn(a.value) &&
                (a.value & 1))
                ++strobes;
        programming = strobes >= 3;
    }
    ASSERT_TRUE(programming) << "the write never started";
    kill(pid, SIGINT);
    const Result r = Wait(pid);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_EQ(Shell("jq -c '[.result, .serial]' " + log), "[\"interrupted\",7]\n")
        << ReadFileBytes(log);
    EXPECT_EQ(ReadFileBytes(serial), "7\n");
}

// Chips with serial numbers: a write without verify is logged "written"; verify --serial
// checks each chip's number with the rest of the map; a single write into an empty socket
// is logged "no chip" with no serial drawn.
TEST_F(BenchRecordTest, NumberedChipsVerifyAndEachResultIsLoggedAsItWas) {
    const std::string log = File("chips.jsonl");
    ASSERT_EQ(Cli(Board("GAL16V8"), {"--yes", "--serial", "41", "write", kMap}).status, 0);
    Result r = Cli(Board("GAL16V8"), {"--serial", "41", "--log", log, "verify", kMap});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "checking serial number 41 in the UES")) << r.err;
    r = Cli(Board("GAL16V8"), {"--serial", "42", "--log", log, "verify", kMap});
    EXPECT_EQ(r.status, 1) << r.err;
    // Without --serial the array and the configuration are verified and the number told,
    // from the one read of the verify: the board is powered for the signature and the read.
    const std::string trace = File("verify.trace");
    r = Cli(Board("GAL16V8"), {"--trace", trace, "verify", kMap});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "the chip's UES holds serial number 41")) << r.err;
    int powerUps = 0;
    bool powered = false;
    for (const Access& a : ParseTrace(ReadFileBytes(trace))) {
        if (a.kind != 'W' || a.address != 0x37A) continue;
        if (VccOn(a.value) && !powered) ++powerUps;
        powered = VccOn(a.value);
    }
    EXPECT_EQ(powerUps, 2);
    r = Cli(Board("GAL16V8"), {"--yes", "--no-verify", "--log", log, "write", kMap});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Cli(Board("GAL16V8"), {"--yes", "--fault", "empty", "--log", log, "write", kMap});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Shell("jq -c '[.result, .serial]' " + log),
              "[\"pass\",41]\n[\"fail\",42]\n[\"written\",null]\n[\"no chip\",null]\n");
    const std::string sha = Shell("sha256sum " + kMap).substr(0, 64);
    // The file's C field reads "265d".
    EXPECT_EQ(Shell("jq -r '[.checksum, .sha256] | @tsv' " + log + " | sort -u"),
              "265D\t" + sha + "\n");
}

} // namespace
