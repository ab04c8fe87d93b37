// A failed write explained, end to end: each fault of the emulated board (and each fault of the
// chip its file can hold) with a write of a real map, the likely cause morvenix-cli names and
// its exit status; write --retry against a weak chip and a damaged cell; and a socket where no
// chip answers, refused before VPP is raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_fixture.h"

namespace {

using namespace clitest;

const char kNoChip[] = "morvenix-cli: no chip answers: the socket may be empty, the chip not seated "
                       "or turned round, or its signature erased (ERASE ALL); or a line of the "
                       "board is broken or stuck: run board-test";
const char kUnknownPes[] = "morvenix-cli: Unknown or illegal PES, continue?";

bool VppEverOn(const std::vector<Access>& trace) {
    for (const Access& a : trace)
        if (a.kind == 'W' && a.address == 0x37A && VppOn(a.value)) return true;
    return false;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class CliBoardFaultsTest : public CliTest {
  protected:
    // A new chip of `type` in the chip file, with `stuck` lines ("stuck FUSE 0|1") after it.
    void ChipWithStuckFuses(const std::string& type, const std::vector<int>& fuses, int value) {
        ASSERT_EQ(Cli(Board(type), {"read-pes"}).status, 0);
        std::string chip = ReadFileBytes(Chip());
        for (int fuse : fuses)
            chip += "stuck " + std::to_string(fuse) + " " + std::to_string(value) + "\n";
        WriteFileBytes(Chip(), chip);
    }
};

struct FaultCase {
    const char* type;
    const char* map; // a fixture of our own
    std::vector<std::string> faults;
    int status;
    std::string says; // in standard error
};

// What each class says, as the tables below expect it.
const std::string kNothing = "likely cause: nothing was programmed: the chip still reads erased";
const std::string kAllZero = "likely cause: every fuse reads 0 (or nearly)";
const std::string kRowLine = "likely cause: rows read as other rows: the row line ";
const std::string kFew = "likely cause: a few scattered cells (";
const std::string kMany = "likely cause: many programmed cells (";
const std::string kNoPattern = "likely cause: the differences follow no pattern: if the chip "
                               "held another map before, the write may not have reached it at "
                               "all (VPP or P/V missing";
const std::string kNamesNoType = "names no type: the chip may be of another family than the ";
const std::string kBoardLine = "or a line of the board is broken or stuck";
const std::string kSerialAddress = "the 22V10's row address travels on SDIN and SCLK";
const std::string kSameCells = "the same cells failed as in the attempt before";
const char* kGates = "gal16v8-simple-gates.jed";
const char* kDecoder = "gal22v10-decoder-vectors-crlf.jed";
const char* kCounter = "atf22v10c-counter-registered.jed";

std::vector<std::string> WithFaults(std::vector<std::string> args,
                                    const std::vector<std::string>& faults) {
    for (const std::string& f : faults)
        args.insert(args.end(), {"--fault", f});
    return args;
}

std::string NameOf(const FaultCase& c) {
    std::string name = c.type;
    for (const std::string& f : c.faults)
        name += " " + f;
    return name;
}

// Each board fault and the pairs that once misled, on both families, against a write: the
// class each must name. Where the fault keeps the signature from being read, the write stops
// at the signature check before VPP is raised, naming the socket and the board both.
TEST_F(CliBoardFaultsTest, EachBoardFaultIsExplainedAfterTheWrite) {
    const std::string scattered = "VPP too low for this chip (its signature asks for ";
    const std::vector<FaultCase> cases = {
        {"GAL16V8", kGates, {"VPP=0"}, 1, kNothing},
        {"GAL16V8", kGates, {"PV=0"}, 1, kNothing},
        {"GAL16V8", kGates, {"SDIN=1"}, 1, kNothing},
        {"GAL22V10", kDecoder, {"VPP=0"}, 1, kNothing},
        {"GAL22V10", kDecoder, {"PV=0"}, 1, kNothing},
        {"ATF22V10C", kCounter, {"VPP=0"}, 1, kNothing},
        {"GAL16V8", kGates, {"SDIN=0"}, 1, kAllZero},
        {"GAL16V8", kGates, {"SDIN=0", "weak=0.01"}, 1, kAllZero},
        {"GAL16V8", kGates, {"ROW0=0"}, 1, kRowLine + "ROW0 stuck or broken"},
        {"GAL16V8", kGates, {"ROW2=0"}, 1, kRowLine + "ROW2 stuck or broken"},
        {"GAL16V8", kGates, {"ROW3=1"}, 1, kRowLine + "ROW3 stuck or broken"},
        {"GAL16V8", kGates, {"ROW4=1"}, 1, kRowLine + "ROW4 stuck or broken"},
        {"GAL16V8", kGates, {"ROW0=0", "ROW2=0"}, 1,
         "likely cause: rows read as other rows: the row lines ROW0 and ROW2 stuck"},
        // Rows 32 to 39 of the 20V8 are sent past its array.
        {"GAL20V8", "gal20v8-complex-eqn2jed.jed", {"ROW3=1"}, 1, kRowLine + "ROW3"},
        // This map's rows do not tell ROW3 from ROW4: both are named.
        {"GAL20V8", "gal20v8-complex-eqn2jed.jed", {"ROW4=1"}, 1, kRowLine + "ROW3 (or ROW4) stuck"},
        // The 22V10's configuration row is the one row addressed on the row lines.
        {"GAL22V10", kDecoder, {"ROW4=0"}, 1,
         "likely cause: the configuration row went to another row: ROW4, which carries the "
         "22V10's configuration row address (16)"},
        {"ATF22V10C", kCounter, {"ROW4=0"}, 1, "the configuration row went to another row: ROW4"},
        {"GAL22V10", "gal22v10-no-ues-p22v10.jed", {"ROW4=0"}, 1,
         "the configuration row went to another row: ROW4"},
        {"ATF22V10B", "atf22v10b-out-of-order-no-etx.jed", {"ROW4=0"}, 1,
         "likely cause: only the configuration row differs: its address (16) is the one the "
         "22V10 takes on the row lines, so ROW4 may be stuck or broken"},
        {"GAL16V8", kGates, {"weak=0.02"}, 1, kFew},
        {"GAL16V8", kGates, {"weak=0.02"}, 1, scattered + "16.50 V"},
        {"GAL16V8", kGates, {"weak=0.5"}, 1, kMany},
        {"GAL16V8", kGates, {"weak=0.99"}, 1, scattered},
        {"GAL22V10", kDecoder, {"weak=0.5"}, 1, kMany},
        {"ATF22V10C", kCounter, {"weak=0.02"}, 1, scattered + "12.00 V"},
        // A line and weak cells at once: the line, and the cells besides.
        {"GAL16V8", kGates, {"ROW0=0", "weak=0.05"}, 1,
         kRowLine + "ROW0 stuck or broken (rows that differ only in that address bit reach one "
                    "row of the chip): run board-test; besides, some programmed cells stayed "
                    "erased (VPP may be low too)"},
        {"GAL16V8", kGates, {"VPP=0", "ROW2=0"}, 1, kNothing},
        {"GAL16V8", kGates, {"SDIN=0", "weak=0.5"}, 1, kNoPattern},
        // A write that would reach the signature row through stuck lines stops before VPP.
        {"GAL16V8", kGates, {"ROW5=1"}, 1,
         "Row 26 reads as the signature row (58): ROW5 stuck at 1 would carry the write"},
        {"GAL20V8", "gal20v8-complex-eqn2jed.jed", {"ROW3=1", "ROW4=1"}, 1,
         "Row 34 reads as the signature row (58): ROW3 stuck at 1 and ROW4 stuck at 1"},
        // Lines stuck at the other level: the signature row is read elsewhere.
        {"GAL16V8", kGates, {"ROW1=0"}, 1, kNamesNoType},
        {"GAL16V8", kGates, {"ROW1=0"}, 1, kBoardLine},
        {"GAL16V8", kGates, {"ROW5=0"}, 1, kBoardLine},
        {"GAL22V10", kDecoder, {"ROW4=1"}, 1, kBoardLine + " (run board-test)" + " (" +
                                                  kSerialAddress},
        // No signature at all: the socket and the board are both named.
        {"GAL16V8", kGates, {"SDOUT=1"}, 1, kNoChip},
        {"GAL16V8", kGates, {"SDOUT=0"}, 1, kNoChip},
        {"GAL16V8", kGates, {"SCLK=0"}, 1, kNoChip},
        {"GAL16V8", kGates, {"STB=1"}, 1, kNoChip},
        {"GAL16V8", kGates, {"VCC=0"}, 1, kNoChip},
        {"GAL16V8", kGates, {"PV=1"}, 1, kNoChip},
        {"GAL16V8", kGates, {"empty"}, 1, kNoChip},
        {"GAL22V10", kDecoder, {"SDIN=0"}, 1, kNoChip},
        {"GAL22V10", kDecoder, {"SDIN=0"}, 1, kSerialAddress},
        {"GAL22V10", kDecoder, {"SCLK=1"}, 1, kSerialAddress},
        {"GAL22V10", kDecoder, {"ROW1=1"}, 1, kSerialAddress},
        {"GAL22V10", kDecoder, {"VCC=0"}, 1, kNoChip},
        {"ATF22V10C", kCounter, {"reversed"}, 1, kNoChip},
        // Lines stuck where the write needs them, or that the family does not use.
        {"GAL16V8", kGates, {"VCC=1"}, 0, "morvenix-cli: Verify ok."},
        {"GAL22V10", kDecoder, {"ROW0=0"}, 0, "morvenix-cli: Verify ok."},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(NameOf(c));
        std::filesystem::remove(Chip());
        const std::string trace = File("trace.txt");
        const Result r = Cli(WithFaults(Board(c.type), c.faults),
                             {"--trace", trace, "--yes", "write", kOwn + c.map});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_FALSE(Contains(r.err, "rule broken")) << r.err;
        // Zeros read back after a write that set no security fuse are never called secured.
        EXPECT_FALSE(Contains(r.err, "secured (")) << r.err;
        if (c.says == kNoChip || c.says.find("signature row") != std::string::npos ||
            c.says == kSerialAddress) {
            EXPECT_FALSE(VppEverOn(ParseTrace(ReadFileBytes(trace))));
        }
    }
}

// A fixed fault of the board tells the same class at every attempt of --retry and at every
// chip of a batch: never the chip's damaged cells, which only a chip's own fault repeats.
TEST_F(CliBoardFaultsTest, AFixedFaultIsTheBoardsAtEveryAttemptAndEveryChip) {
    const std::vector<FaultCase> cases = {
        {"GAL16V8", kGates, {"ROW0=0"}, 1, kRowLine + "ROW0 stuck"},
        {"GAL20V8", "gal20v8-complex-eqn2jed.jed", {"ROW3=1"}, 1, kRowLine + "ROW3"},
        {"GAL22V10", kDecoder, {"ROW4=0"}, 1, "the configuration row went to another row"},
        {"ATF22V10C", kCounter, {"ROW4=0"}, 1, "the configuration row went to another row"},
        {"ATF22V10B", "atf22v10b-out-of-order-no-etx.jed", {"ROW4=0"}, 1, "so ROW4 may be stuck"},
        {"GAL16V8", kGates, {"SDIN=0"}, 1, kAllZero},
        {"GAL16V8", kGates, {"VPP=0"}, 1, kNothing},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(NameOf(c));
        std::filesystem::remove(Chip());
        Result r = Cli(WithFaults(Board(c.type), c.faults),
                       {"--retry", "2", "--yes", "write", kOwn + c.map});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(Count(r.err, c.says), 3) << r.err;
        EXPECT_FALSE(Contains(r.err, kSameCells)) << r.err;

        WriteFileBytes(File("answers.txt"), "\n\n\nq\n");
        SetInput(File("answers.txt"));
        r = Cli(WithFaults({"--virtual", c.type, "--chip", File("b%n.txt"), "--type", c.type},
                           c.faults),
                {"batch", "write", kOwn + c.map});
        SetInput("");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(Count(r.err, c.says), 3) << r.err;
        EXPECT_FALSE(Contains(r.err, kSameCells)) << r.err;
        EXPECT_TRUE(Contains(r.err, "batch: 0 passed, 3 failed")) << r.err;
        for (int k = 1; k <= 3; ++k)
            std::filesystem::remove(File("b" + std::to_string(k) + ".txt"));
    }
}

// VPP or P/V missing on a chip that held another map: the old map stays, and the cause
// names VPP.
TEST_F(CliBoardFaultsTest, AWriteThatNeverReachedAChipHoldingAnotherMapNamesVpp) {
    ASSERT_EQ(Cli(Board("GAL16V8"), {"--yes", "write", kOwn + "gal16v8-complex-tristate-crlf.jed"})
                  .status,
              0);
    for (const char* fault : {"VPP=0", "PV=0"}) {
        SCOPED_TRACE(fault);
        const Result r = Cli(Board("GAL16V8"), {"--fault", fault, "--yes", "write", kOwn + kGates});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, "VPP or P/V missing")) << r.err;
    }
}

// Weak cells differ from chip to chip of a batch: each chip's seed is its own.
TEST_F(CliBoardFaultsTest, WeakCellsAreEachChipsOwnInABatch) {
    WriteFileBytes(File("answers.txt"), "\n\nq\n");
    SetInput(File("answers.txt"));
    const Result r = Cli({"--virtual", "GAL16V8", "--chip", File("w%n.txt"), "--type", "GAL16V8",
                          "--fault", "weak=0.3", "batch", "write", kOwn + kGates});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string first = ReadFileBytes(File("w1.txt")), second = ReadFileBytes(File("w2.txt"));
    EXPECT_FALSE(first.empty());
    EXPECT_NE(first, second);
}

// Write PES into a socket where no chip answers stops before VPP; when told to go on (an
// erased signature reads so too), the signature read back tells that nothing took it.
TEST_F(CliBoardFaultsTest, WritePesIntoAnEmptySocketStopsBeforeVpp) {
    const std::string trace = File("trace.txt");
    const std::vector<std::string> bytes = {"a1", "86", "00", "00", "00", "00", "00", "5a"};
    for (const char* fault : {"empty", "reversed"}) {
        SCOPED_TRACE(fault);
        std::vector<std::string> args = Board("GAL16V8");
        args.insert(args.end(), {"--fault", fault, "--trace", trace, "write-pes", "--yes"});
        args.insert(args.end(), bytes.begin(), bytes.end());
        Result r = Cli(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_FALSE(Contains(r.err, "Write PES: done")) << r.err;
        EXPECT_FALSE(VppEverOn(ParseTrace(ReadFileBytes(trace))));
        // Told to go on, with a pulse (a signature read from no chip preselects none).
        args.insert(args.begin(), {"--unknown-signature", "--pulse", "10"});
        r = Cli(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, "not the bytes written: no chip took them")) << r.err;
    }
}

// ROW5 stuck high would carry row 26 onto the signature row: the write stops before VPP and
// the chip's signature still reads what it read before.
TEST_F(CliBoardFaultsTest, TheSignatureRowIsKeptUnderRow5StuckHigh) {
    const std::string before = Cli(Board("GAL16V8"), {"read-pes"}).out;
    const std::string trace = File("trace.txt");
    const Result r = Cli(Board("GAL16V8"), {"--fault", "ROW5=1", "--trace", trace, "--yes",
                                            "write", kOwn + kGates});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, "Nothing was written")) << r.err;
    EXPECT_FALSE(VppEverOn(ParseTrace(ReadFileBytes(trace))));
    EXPECT_EQ(Cli(Board("GAL16V8"), {"read-pes"}).out, before);
    EXPECT_FALSE(before.empty());
}

// The faults of the chip itself, held in its file: one cell of the UES or of the configuration
// row, and one bit position of every row (a bit lost in the shift reads the same).
TEST_F(CliBoardFaultsTest, FaultsOfTheChipAreExplainedAfterTheWrite) {
    std::vector<int> column; // bit 8 of every row of the 16V8's array, which the map sets
    for (int row = 0; row < 32; ++row)
        column.push_back(8 * 32 + row);
    const struct {
        std::vector<int> fuses;
        int value;
        std::string says;
    } cases[] = {
        {{2056}, 0, "likely cause: only the user signature (UES) differs"},
        {{2120}, 1, "likely cause: only the configuration row differs"},
        {column, 0, "likely cause: one bit position is wrong in every row"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::filesystem::remove(Chip());
        ChipWithStuckFuses("GAL16V8", c.fuses, c.value);
        const Result r = Cli(Board("GAL16V8"), {"--yes", "write", kOwn + "gal16v8-simple-gates.jed"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    }
}

// A weak chip takes the map at a later attempt (the seed decides which cells stay erased);
// a damaged cell never does, and the second attempt names it.
TEST_F(CliBoardFaultsTest, RetryRecoversFromAWeakChipButNotFromADamagedCell) {
    const std::string gates = kOwn + "gal16v8-simple-gates.jed";
    const auto weak = [&](const char* seed, const char* retry) {
        std::filesystem::remove(Chip());
        return Cli(Board("GAL16V8"), {"--fault", "weak=0.001", "--fault-seed", seed, "--retry",
                                      retry, "--yes", "write", gates});
    };
    Result r = weak("2", "2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "write --retry: attempt 1 of 3\n")) << r.err;
    EXPECT_TRUE(Contains(r.err, "write --retry: attempt 2 of 3: Erase GAL, then Write GAL again"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "write --retry: attempt 3 of 3")) << r.err;
    EXPECT_EQ(Count(r.err, "morvenix-cli: Verify failed!"), 2) << r.err;
    EXPECT_EQ(Count(r.err, "Erase GAL: done"), 2) << r.err;
    EXPECT_TRUE(Contains(r.err, "morvenix-cli: Verify ok.")) << r.err;
    // The same seed with one attempt less: the status is the last verify's.
    r = weak("2", "1");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Count(r.err, "morvenix-cli: Verify failed!"), 2) << r.err;

    std::filesystem::remove(Chip());
    ChipWithStuckFuses("GAL16V8", {97}, 1); // a cell the map programs
    r = Cli(Board("GAL16V8"), {"--retry", "2", "--yes", "write", gates});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Count(r.err, "morvenix-cli: Verify failed!"), 3) << r.err;
    EXPECT_EQ(Count(r.err, "likely cause: the same cells failed as in the attempt before"), 2)
        << r.err;
    EXPECT_EQ(Count(r.err, "likely cause: a few scattered cells"), 1) << r.err;
}

// A map that sets the security fuse: the fuse waits for the attempt whose verify passes.
TEST_F(CliBoardFaultsTest, RetryProgramsTheSecurityFuseOnlyAfterTheVerifyThatPasses) {
    const std::string secured = File("secured.jed");
    std::string text = ReadFileBytes(kOwn + "gal16v8-simple-gates.jed");
    const size_t g = text.find("*G0");
    ASSERT_NE(g, std::string::npos) << "the fixture names its security fuse";
    text.replace(g, 3, "*G1");
    WriteFileBytes(secured, text);
    const Result r = Cli(Board("GAL16V8"), {"--fault", "weak=0.001", "--fault-seed", "1",
                                            "--retry", "1", "--yes", "--accept-checksum", "write",
                                            secured});
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t failed = r.err.find("Verify failed!"), ok = r.err.find("Verify ok.");
    const size_t burnt = r.err.find("SECURITY: done");
    ASSERT_NE(failed, std::string::npos) << r.err;
    ASSERT_NE(burnt, std::string::npos) << r.err;
    EXPECT_LT(failed, ok);
    EXPECT_LT(ok, burnt);
    EXPECT_EQ(Count(r.err, "SECURITY: done"), 1) << r.err;
}

TEST_F(CliBoardFaultsTest, RetryIsAWriteOptionThatNeedsAVerify) {
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--retry", "2", "--no-verify", "write", "x.jed"}, "--retry and --no-verify exclude"},
        {{"--retry", "2", "erase"}, "--retry belongs to write, not to erase"},
        {{"--retry", "100", "write", "x.jed"}, "--retry 100: give the number of attempts"},
        {{"--retry", "two", "write", "x.jed"}, "--retry two: give the number of attempts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const Result r = Cli(Board("GAL16V8"), c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    }
}

// No chip answers: every command that would raise VPP stops at the signature check, with
// --yes and with --unknown-signature too, and read-pes and detect say the same.
TEST_F(CliBoardFaultsTest, ASocketWhereNoChipAnswersIsRefusedBeforeVppIsRaised) {
    const std::string trace = File("trace.txt");
    for (const char* fault : {"empty", "reversed"}) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"--yes", "write", kOwn + "gal16v8-simple-gates.jed"},
              {"--yes", "--unknown-signature", "write", kOwn + "gal16v8-simple-gates.jed"},
              {"--yes", "erase"},
              {"--yes", "--unknown-signature", "erase-all"},
              {"--yes", "security"},
              {"read-pes"},
              {"--yes", "detect"}}) {
            SCOPED_TRACE(std::string(fault) + " " + command[command.size() - 1]);
            std::vector<std::string> args = Board("GAL16V8");
            if (command.back() == "detect") args.resize(args.size() - 2); // no --type
            args.insert(args.end(), {"--fault", fault, "--trace", trace});
            const Result r = Cli(args, command);
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(Contains(r.err, kNoChip)) << r.err;
            EXPECT_FALSE(Contains(r.err, kUnknownPes)) << r.err;
            EXPECT_EQ(r.out, "");
            const std::string traced = ReadFileBytes(trace);
            EXPECT_TRUE(Contains(traced, "# emulated board faults: " + std::string(fault)));
            EXPECT_FALSE(VppEverOn(ParseTrace(traced)));
        }
    }
}

} // namespace
