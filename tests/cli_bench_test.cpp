// A production bench end to end on emulated boards: a batch driven by scripted answers across
// an empty socket, a wrong chip and a chip that fails, its serial numbers read back from each
// chip's UES; three boards at once with one failing; the log read by jq and by Python; the
// socket unpowered whenever the batch waits; report; and the option combinations refused.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"

namespace {

using namespace clitest;

const std::string kMap = kOwn + "gal16v8-simple-gates.jed";

class BenchTest : public CliTest {
  protected:
    // A blank chip of `type` in `file`, with `extra` lines after it (a stuck fuse).
    void MakeChip(const std::string& file, const std::string& type, const std::string& extra = "") {
        ASSERT_EQ(Cli({"--virtual", type, "--chip", file, "rest"}).status, 0);
        std::ofstream(file, std::ios::app) << extra;
    }
    // The "N UES" bytes the chip in `file` reads back.
    std::string UesOf(const std::string& file) {
        const Result r = Cli({"--virtual", "GAL16V8", "--chip", file, "--type", "GAL16V8", "read"});
        const size_t at = r.out.find("N UES");
        return at == std::string::npos ? "" : r.out.substr(at, r.out.find('*', at) - at);
    }
    std::string Input(const std::string& lines) {
        const std::string path = File("answers.txt");
        WriteFileBytes(path, lines);
        SetInput(path);
        return path;
    }
};

// Chip 1 passes; the second Enter finds the socket empty and the chip reseated passes; chip 3
// has a fuse stuck at 0 and fails, so its number goes to chip 4; chip 5's socket holds a
// GAL20V8; then q. Only the chips that verified used a number, and each chip's UES holds it.
TEST_F(BenchTest, ABatchGivesEachChipThatVerifiedTheNextSerialNumber) {
    MakeChip(File("c3.txt"), "GAL16V8", "stuck 3 0\n");
    MakeChip(File("c5.txt"), "GAL20V8");
    const std::string serial = File("next.serial"), log = File("chips.jsonl");
    Input("\n\n\n\n\n\nq\n");
    const Result r =
        Cli({"--virtual", "GAL16V8", "--chip", File("c%n.txt"), "--type", "GAL16V8", "--fault",
             "empty@2", "--serial", "100", "--serial-file", serial, "--log", log, "batch",
             "write", kMap});
    EXPECT_EQ(r.status, 1) << r.err;
    for (const char* said :
         {"insert chip 1 and press Enter (q to stop)", "chip 1: PASS (serial 100)",
          "no chip in the socket: the signature reads FF FF FF FF FF FF FF FF",
          "reseat chip 2 and press Enter", "chip 2: PASS (serial 101)",
          "chip 3: FAIL: verify failed: 1 fuse differs (serial 102 goes to the next chip)",
          "chip 4: PASS (serial 102)", "the chip answers as a GAL20V8, not a GAL16V8",
          "reseat chip 5",
          "batch: 3 passed, 1 failed; serial numbers used: 100 101 102",
          "  failed: chip 3 (verify failed: 1 fuse differs)"})
        EXPECT_TRUE(Contains(r.err, said)) << said << "\n" << r.err;
    EXPECT_EQ(ReadFileBytes(serial), "103\n");
    EXPECT_EQ(UesOf(File("c1.txt")), "N UES 30 30 30 30 30 31 30 30");
    EXPECT_EQ(UesOf(File("c2.txt")), "N UES 30 30 30 30 30 31 30 31");
    EXPECT_EQ(UesOf(File("c4.txt")), "N UES 30 30 30 30 30 31 30 32");

    // One line per chip in the socket, as jq and Python's json module read them.
    EXPECT_EQ(Shell("jq -c '[.result, .serial]' " + log),
              "[\"pass\",100]\n[\"no chip\",null]\n[\"pass\",101]\n[\"fail\",102]\n"
              "[\"pass\",102]\n[\"fail\",null]\n");
    EXPECT_EQ(Shell("python3 -c 'import json,sys\n"
                    "for line in open(sys.argv[1]):\n"
                    "    r = json.loads(line)\n"
                    "    if r[\"result\"] == \"fail\" and r[\"serial\"]:\n"
                    "        print(r[\"differing_fuses\"], r[\"first_differing\"][0], r[\"port\"],"
                    " r[\"type\"], r[\"pulse_ms\"], r[\"map\"].endswith(\"simple-gates.jed\"))"
                    "' " + log),
              "1 3 (product term 0, input 3) LPT1 GAL16V8 10 True\n");
}

// Three boards at once, the second with a stuck fuse: each port's lines carry its name, the
// status is 1, and each port logged its own chip into the one file.
TEST_F(BenchTest, ThreeBoardsAtOnceSucceedOnlyWhenEveryPortDoes) {
    MakeChip(File("p2.txt"), "GAL16V8", "stuck 5 0\n");
    const std::string log = File("ports.jsonl");
    const Result r = Cli({"--virtual", "GAL16V8", "--port", "1,2,3", "--chip", File("p%d.txt"),
                          "--type", "GAL16V8", "--yes", "--log", log, "write", kMap});
    EXPECT_EQ(r.status, 1) << r.err;
    for (const char* said : {"LPT1: morvenix-cli: Verify ok.", "LPT3: morvenix-cli: Verify ok.",
                             "LPT2: morvenix-cli: Verify failed!", "LPT2:   fuse 5: ",
                             "ports: LPT1 ok, LPT2 failed (status 1), LPT3 ok"})
        EXPECT_TRUE(Contains(r.err, said)) << said << "\n" << r.err;
    EXPECT_EQ(Shell("jq -r '\"\\(.port) \\(.result)\"' " + log + " | sort"),
              "LPT1 pass\nLPT2 fail\nLPT3 pass\n");
    // Without the faulty board every port succeeds.
    const Result again = Cli({"--virtual", "GAL16V8", "--port", "1,3", "--chip",
                              File("p%d.txt"), "--type", "GAL16V8", "verify", kMap});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Contains(again.err, "ports: LPT1 ok, LPT3 ok")) << again.err;
}

// A batch on three boards draws from one serial file: every number once, none skipped, and
// each board counts its own chips.
TEST_F(BenchTest, BoardsInABatchDrawEachNumberOnceFromOneSerialFile) {
    const std::string serial = File("bench.serial");
    Input("\n\nq\n");
    const Result r = Cli({"--virtual", "GAL16V8", "--port", "all", "--chip", File("b%d-%n.txt"),
                          "--type", "GAL16V8", "--serial", "500", "--serial-file", serial,
                          "batch", "write", kMap});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(serial), "506\n");
    std::set<std::string> ues;
    for (int port = 1; port <= 3; ++port) {
        EXPECT_TRUE(Contains(r.err, "LPT" + std::to_string(port) + ": batch: 2 passed, 0 failed"))
            << r.err;
        for (int chip = 1; chip <= 2; ++chip)
            ues.insert(UesOf(File("b" + std::to_string(port) + "-" + std::to_string(chip) +
                                  ".txt")));
    }
    std::set<std::string> want;
    for (int n = 500; n < 506; ++n)
        want.insert("N UES 30 30 30 30 30 35 30 3" + std::to_string(n - 500));
    EXPECT_EQ(ues, want);
}

// While the batch waits for Enter the board is at rest: the last control write before each
// prompt has VCC and VPP off, and a chip was powered in between.
TEST_F(BenchTest, TheSocketIsUnpoweredWhileTheBatchWaits) {
    const std::string fifo = File("answers.fifo"), trace = File("batch.trace");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SetInput(fifo);
    // Held open for reading and writing, so that the program's open of the FIFO does not
    // wait for a writer while the spawn waits for the program.
    const int answers = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(answers, 0);
    const pid_t pid = Spawn({"--virtual", "GAL16V8", "--chip", Chip(), "--type", "GAL16V8",
                             "--trace", trace, "batch", "verify", kMap});
    ASSERT_GT(pid, 0);
    auto waitFor = [&](const std::string& prompt) -> bool {
        for (int i = 0; i < 5000 && !Contains(ReadFileBytes(File("stderr")), prompt); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(Contains(ReadFileBytes(File("stderr")), prompt)) << prompt;
        bool powered = false;
        unsigned last = 0;
        for (const Access& a : ParseTrace(ReadFileBytes(trace)))
            if (a.kind == 'W' && a.address == 0x37A) {
                powered = powered || VccOn(a.value);
                last = a.value;
            }
        EXPECT_FALSE(VccOn(last) || VppOn(last)) << prompt;
        return powered;
    };
    EXPECT_FALSE(waitFor("insert chip 1 and press Enter"));
    EXPECT_EQ(write(answers, "\n", 1), 1);
    EXPECT_TRUE(waitFor("insert chip 2 and press Enter")); // the blank chip failed its verify
    EXPECT_EQ(write(answers, "q\n", 2), 2);
    const Result r = Wait(pid);
    close(answers);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "batch: 0 passed, 1 failed")) << r.err;
}

TEST_F(BenchTest, ReportTellsWhatABoardReportNeedsAndNoFileContent) {
    const Result plain = Cli({"--virtual", "GAL22V10", "report"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    for (const char* line : {"program:         morvenix-cli ", "kernel:          ",
                             "parport modules: ", "port:            LPT1 at 0378 (the emulated board)",
                             "type:            GAL22V10 (detected)",
                             "signature:       00 00 48 A1 00 00 00 00 00 00 (names the GAL22V10)"})
        EXPECT_TRUE(Contains(plain.out, line)) << line << "\n" << plain.out;
    const Result exercised = Cli(Board("GAL16V8"), {"--yes", "report", kMap});
    EXPECT_EQ(exercised.status, 0) << exercised.err;
    EXPECT_TRUE(Contains(exercised.out, "write, verify:   gal16v8-simple-gates.jed: Verify ok."))
        << exercised.out;
    EXPECT_FALSE(Contains(exercised.out, kOwn)) << "the folders of the map were shown";
    EXPECT_FALSE(Contains(exercised.out + exercised.err, "L0000")) << "map text shown";
}

// A report where no chip answers, or whose signature names no type, fails and says why, with
// --type given or not: it never ends in success without having read a chip.
TEST_F(BenchTest, ReportOnASocketWhereNoChipAnswersFailsAndSaysWhy) {
    const std::string odd = File("odd.txt");
    ASSERT_EQ(Cli({"--virtual", "GAL16V8", "--chip", odd, "--type", "GAL16V8", "--yes", "write-pes",
                   "12", "34", "56", "78", "9A", "BC", "DE", "F0"})
                  .status,
              0);
    struct Case {
        std::vector<std::string> args;
        std::string signature, failed;
    };
    const std::string noChip =
        "failed:          Morvenix: no chip answers: the socket may be empty";
    const Case cases[] = {
        {{"--type", "GAL16V8", "--fault", "empty"},
         "FF FF FF FF FF FF FF FF (no chip answers)",
         noChip},
        {{"--type", "GAL22V10", "--fault", "reversed"},
         "00 00 00 00 00 00 00 00 00 00 (no chip answers)",
         noChip},
        {{"--fault", "empty"}, "", noChip},
        {{"--type", "GAL16V8", "--chip", odd},
         "12 34 56 78 9A BC DE F0 (names no type)",
         "failed:          the signature names no type: check that the chip is seated"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--virtual", "GAL16V8"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("report");
        const Result r = Cli(args);
        SCOPED_TRACE(r.out);
        EXPECT_EQ(r.status, 1) << r.err;
        if (!c.signature.empty())
            EXPECT_TRUE(Contains(r.out, "signature:       " + c.signature));
        else
            EXPECT_TRUE(Contains(r.out, "type:            none answers"));
        EXPECT_TRUE(Contains(r.out, c.failed));
    }
}

TEST_F(BenchTest, BenchOptionsThatCannotWorkTogetherAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<std::string> board = {"--virtual", "GAL16V8", "--type", "GAL16V8"};
    const Case cases[] = {
        {{"--serial-format", "hex", "write", kMap}, "--serial-format belongs to --serial"},
        {{"--serial-file", "s", "write", kMap}, "--serial-file belongs to --serial"},
        {{"--serial", "1", "read"}, "--serial belongs to write, not to read"},
        {{"--serial", "1", "--serial-file", "s", "verify", kMap}, "--serial-file is for write"},
        {{"--serial", "1:0", "write", kMap}, "--serial 1:0: give START or START:STEP"},
        {{"--serial", "1", "--no-verify", "write", kMap}, "--serial and --no-verify exclude"},
        {{"--serial-format", "octal", "--serial", "1", "write", kMap},
         "--serial-format octal: give decimal, hex or binary"},
        {{"--log", "l", "read"}, "--log belongs to write, verify and batch, not to read"},
        {{"batch", "erase"}, "batch: give write FILE or verify FILE"},
        {{"batch", "write", "-"}, "batch: standard input carries the answers"},
        {{"--no-verify", "batch", "write", kMap}, "batch write verifies every chip"},
        {{"--chip", "c%n.txt", "write", kMap}, "%n (the chip's number) is for batch"},
        {{"--fault", "empty@2", "write", kMap}, "@K (the batch's K-th chip) is for batch"},
        {{"--fault", "empty@0", "batch", "write", kMap}, "after @ give the chip's turn"},
        {{"--port", "1,1", "write", kMap}, "LPT1 is named twice"},
        {{"--port", "1,4", "write", kMap}, "give 1, 2 or 3 (LPT1..LPT3), a list"},
        {{"--port", "1,2", "--serial", "1", "write", kMap}, "needs --serial-file FILE"},
        {{"--port", "1,2", "--chip", "same.txt", "write", kMap}, "put %d (the port's number)"},
        {{"--port", "all", "write", "-"}, "with several ports standard input and output"},
        {{"--port", "all", "read", "out.jed"}, "put %d (the port's number) in the name"},
        {{"--port", "all", "check", kMap}, "check touches no port"},
    };
    for (const Case& c : cases) {
        const Result r = Cli(board, c.args);
        EXPECT_EQ(r.status, 2) << c.says << "\n" << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << c.says << "\n" << r.err;
    }
    // A number too long for the UES is refused before the chip is written.
    const Result tooLong = Cli(Board("GAL16V8"), {"--yes", "--serial", "123456789", "write", kMap});
    EXPECT_EQ(tooLong.status, 1);
    EXPECT_TRUE(Contains(tooLong.err, "serial number 123456789 has 9 decimal digits; the "
                                      "GAL16V8's UES holds 8"))
        << tooLong.err;
    EXPECT_FALSE(Contains(tooLong.err, "Write GAL")) << tooLong.err;
}

// The UES takes each format in the bit order of the type's JEDEC map, so read shows the
// number in "N UES" on both 22V10 orders as on the 16V8.
TEST_F(BenchTest, EachFormatLandsInTheUesOfEveryFamily) {
    struct Case {
        const char* type;
        const char* map;
        const char* format;
        const char* number;
        const char* ues;
    };
    const Case cases[] = {
        {"GAL16V8", "gal16v8-simple-gates.jed", "decimal", "42", "30 30 30 30 30 30 34 32"},
        {"GAL22V10", "gal22v10-decoder-vectors-crlf.jed", "hex", "48879", "30 30 30 30 42 45 45 46"},
        {"ATF22V10C", "atf22v10c-counter-registered.jed", "binary", "258", "00 00 00 00 00 00 01 02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::filesystem::remove(Chip());
        const Result w = Cli(Board(c.type), {"--yes", "--serial", c.number, "--serial-format",
                                             c.format, "write", kOwn + c.map});
        EXPECT_EQ(w.status, 0) << w.err;
        const Result r = Cli(Board(c.type), {"read"});
        EXPECT_TRUE(Contains(r.out, std::string("N UES ") + c.ues)) << r.out;
    }
}

} // namespace
