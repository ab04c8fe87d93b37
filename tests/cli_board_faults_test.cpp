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

const char kNoChip[] = "morvenix-cli: no chip answers: the socket may be empty, the chip turned "
                       "round, or its signature erased (ERASE ALL)";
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

// Each board fault against a write; where the fault keeps the signature from being read, the
// write stops at the signature check, before anything is programmed.
TEST_F(CliBoardFaultsTest, EachBoardFaultIsExplainedAfterTheWrite) {
    const std::string nothing = "likely cause: nothing was programmed: the chip still reads erased";
    const std::string rowLine = "likely cause: rows read as other rows: one row line";
    const std::string scattered = "likely cause: a few scattered cells did not program: VPP too "
                                  "low for this chip (its signature asks for ";
    const char* gates = "gal16v8-simple-gates.jed";
    const char* decoder = "gal22v10-decoder-vectors-crlf.jed";
    const std::vector<FaultCase> cases = {
        {"GAL16V8", gates, {"VPP=0"}, 1, nothing},
        {"GAL16V8", gates, {"PV=0"}, 1, nothing},
        {"GAL16V8", gates, {"SDIN=1"}, 1, nothing},
        {"GAL22V10", decoder, {"PV=0"}, 1, nothing},
        {"ATF22V10C", "atf22v10c-counter-registered.jed", {"VPP=0"}, 1, nothing},
        {"GAL16V8", gates, {"SDIN=0"}, 1, "likely cause: every fuse reads 0: SDOUT does not "
                                          "reach the port (stuck low), every bit was written as 0"},
        {"GAL16V8", gates, {"ROW0=0"}, 1, rowLine},
        {"GAL16V8", gates, {"ROW4=1"}, 1, rowLine},
        // Rows 32 to 39 of the 20V8 are sent past its array.
        {"GAL20V8", "gal20v8-complex-eqn2jed.jed", {"ROW3=1"}, 1, rowLine},
        {"GAL16V8", gates, {"weak=0.02"}, 1, scattered + "16.50 V"},
        {"ATF22V10C", "atf22v10c-counter-registered.jed", {"weak=0.02"}, 1, scattered + "12.00 V"},
        {"GAL16V8", gates, {"ROW0=0", "weak=0.05"}, 1,
         "likely cause: the differences follow no pattern"},
        // The write moved the signature row (row 26 is written to row 58): Verify GAL's own
        // signature check finds no type.
        {"GAL16V8", gates, {"ROW5=1"}, 1, kUnknownPes},
        // The signature row is read as row 56, which holds nothing; the 22V10's addressing reads
        // the blank row 0, 64 bits of 1 and then 0s: no signature, but not silence either.
        {"GAL16V8", gates, {"ROW1=0"}, 1, kUnknownPes},
        // Signatures that no chip gives.
        {"GAL16V8", gates, {"SDOUT=1"}, 1, kNoChip},
        {"GAL16V8", gates, {"SDOUT=0"}, 1, kNoChip},
        {"GAL16V8", gates, {"SCLK=0"}, 1, kNoChip},
        {"GAL16V8", gates, {"STB=1"}, 1, kNoChip},
        {"GAL16V8", gates, {"VCC=0"}, 1, kNoChip},
        {"GAL22V10", decoder, {"SDIN=0"}, 1, kNoChip},
        {"GAL16V8", gates, {"empty"}, 1, kNoChip},
        {"ATF22V10C", "atf22v10c-counter-registered.jed", {"reversed"}, 1, kNoChip},
        // Lines stuck where the write needs them, or that the family does not use.
        {"GAL16V8", gates, {"VCC=1"}, 0, "morvenix-cli: Verify ok."},
        {"GAL22V10", decoder, {"ROW0=0"}, 0, "morvenix-cli: Verify ok."},
    };
    for (const FaultCase& c : cases) {
        std::string name = c.type;
        std::vector<std::string> args = Board(c.type);
        for (const std::string& f : c.faults) {
            args.insert(args.end(), {"--fault", f});
            name += " " + f;
        }
        SCOPED_TRACE(name);
        std::filesystem::remove(Chip());
        const std::string trace = File("trace.txt");
        const Result r = Cli(args, {"--trace", trace, "--yes", "write", kOwn + c.map});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_FALSE(Contains(r.err, "rule broken")) << r.err;
        if (c.says == kNoChip) {
            EXPECT_FALSE(VppEverOn(ParseTrace(ReadFileBytes(trace))));
        }
    }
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
