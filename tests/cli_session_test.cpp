// morvenix-cli on the session, end to end on the emulated board: a type switch after the
// signature that meets a map laid out for the other family is refused with the window's
// sentence and the chip kept as it was, and write and verify take a .pld source, assembled
// in memory for the selected type into what build would write.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "cli_fixture.h"

namespace {

using namespace clitest;

const std::string kPld = MORVENIX_SOURCE_DIR "/tests/fixtures/pld/";

TEST_F(CliTest, AFamilySwitchAnsweredYesRefusesTheMapOfTheOtherLayoutAndKeepsTheChip) {
    const std::vector<std::string> chip22 = {"--virtual", "GAL22V10", "--chip", Chip()};
    ASSERT_EQ(Cli(chip22, {"--type", "GAL22V10", "read-pes"}).status, 0);
    const std::string before = ReadFileBytes(Chip());
    for (const char* command : {"write", "verify"}) {
        SCOPED_TRACE(command);
        // Yes at the terminal: --yes never switches to another family by itself.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        SetInput(ptsname(master));
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        ASSERT_EQ(write(master, "y\n", 2), 2);
        const Result r =
            Cli(chip22, {"--type", "GAL16V8", command, kOwn + "gal16v8-simple-gates.jed"});
        close(slave);
        close(master);
        SetInput("");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, "Change to detected GAL type GAL22V10? [y]es/[n]o/[c]ancel")) << r.err;
        EXPECT_TRUE(Contains(r.err, "morvenix-cli: the chip answers as a GAL22V10, whose fuse map is "
                                    "laid out unlike the GAL16V8 map that was loaded: nothing "
                                    "was written"))
            << r.err;
        EXPECT_FALSE(Contains(r.err, "Write GAL: done")) << r.err;
        EXPECT_FALSE(Contains(r.err, "Verify")) << r.err;
        EXPECT_EQ(ReadFileBytes(Chip()), before);
    }
}

TEST_F(CliTest, WriteAndVerifyTakeASourceAssembledForTheType) {
    const std::string source = kPld + "gal16v8-decoder.pld";
    const Result written = Cli(Board("GAL16V8"), {"--yes", "write", source});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_TRUE(Contains(written.err, "Load JEDEC: " + source)) << written.err;
    EXPECT_TRUE(Contains(written.err, "morvenix-cli: Verify ok.")) << written.err;
    const Result verified = Cli(Board("GAL16V8"), {"verify", source});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_TRUE(Contains(verified.err, "morvenix-cli: Verify ok.")) << verified.err;
    // The chip holds what build writes for the source.
    const std::string built = File("built.jed");
    ASSERT_EQ(Cli({"--type", "GAL16V8", "build", source, "-o", built}).status, 0);
    const Result same = Cli(Board("GAL16V8"), {"verify", built});
    EXPECT_EQ(same.status, 0) << same.err;

    // A source with a fault is told at its place and nothing is written.
    const std::string before = ReadFileBytes(Chip());
    const std::string bad = File("bad.pld");
    WriteFileBytes(bad, "GAL16V8\nBAD\nA B C D E F G H I GND\nJ K L M N O P Q R VCC\n"
                        "R = A *\tFOO\nDESCRIPTION\n");
    const Result refused = Cli(Board("GAL16V8"), {"--yes", "write", bad});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "unknown pin name FOO")) << refused.err;
    EXPECT_FALSE(Contains(refused.err, "Write GAL")) << refused.err;
    EXPECT_EQ(ReadFileBytes(Chip()), before);
}

} // namespace

namespace {

// write-pes asks, as the signature editor's Ok does, before bytes that would make the chip
// read as no chip (or as no maker); an Atmel type's own signature, which spells its name,
// asks nothing.
TEST_F(CliTest, WritePesAsksBeforeASignatureThatNamesNoChip) {
    const std::vector<std::string> zeros(8, "00");
    std::vector<std::string> args = {"--no", "write-pes"};
    args.insert(args.end(), zeros.begin(), zeros.end());
    const std::string before = Cli(Board("GAL16V8"), {"read-pes"}).out;
    const Result declined = Cli(Board("GAL16V8"), args);
    EXPECT_EQ(declined.status, 1) << declined.err;
    EXPECT_TRUE(Contains(declined.err, "With this signature the chip will read as no chip at "
                                       "all (all 00: \"no chip answers\")"))
        << declined.err;
    EXPECT_FALSE(Contains(declined.err, "Write PES: done")) << declined.err;
    EXPECT_EQ(Cli(Board("GAL16V8"), {"read-pes"}).out, before);

    std::filesystem::remove(Chip());
    const Result own = Cli(Board("ATF16V8B"), {"--yes", "write-pes", "00", "42", "38", "56",
                                               "36", "31", "46", "54"});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_FALSE(Contains(own.err, "With this signature")) << own.err;
}

} // namespace
