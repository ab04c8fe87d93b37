// morvenix-cli for real work, end to end on the emulated board: write verifies before it sets
// the security fuse, a failed verify names the fuses, a secured chip never reads back as a
// success, blank-check, detect, standard streams and file names, quiet output, the checksum
// answer, closed pipes, check's warnings and the remedies for a port that cannot be used.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace {

using namespace clitest;

// The text with its security field set: G0 becomes G1, or a G1 field follows the header.
std::string WithSecurityFuse(std::string text) {
    const std::size_t g0 = text.find("*G0");
    if (g0 != std::string::npos) return text.replace(g0, 3, "*G1");
    return text.insert(text.find('*') + 1, "G1*");
}

bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return false;
        at += part.size();
    }
    return true;
}

std::string QF(const char* type) {
    const std::string t = type;
    return t == "GAL20V8"                         ? "QF2706*"
           : t.find("22V10") != std::string::npos ? "QF5892*"
                                                  : "QF2194*";
}

struct FamilyCase {
    const char* type;
    const char* fixture;
};

class CliWriteTest : public CliTest, public ::testing::WithParamInterface<FamilyCase> {};

// The security fuse would make the verify impossible, so it waits for "Verify ok."; after it
// the chip is secured, and read, verify and blank-check all refuse to take its zeros.
TEST_P(CliWriteTest, WriteVerifiesThenSetsTheSecurityFuseAndTheSecuredChipIsRefused) {
    const FamilyCase& c = GetParam();
    const auto board = Board(c.type);
    const std::string jed = File("secured.jed");
    WriteFileBytes(jed, WithSecurityFuse(ReadFileBytes(kOwn + c.fixture)));

    Result r = Cli(board, {"--yes", "write", jed});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(InOrder(r.err, {"Write GAL: done (Prog-Pulse 10 ms)\n", "morvenix-cli: Verify ok.\n",
                                "Programming the security fuse will prohibit",
                                "SECURITY: done (Prog-Pulse 10 ms)\n"}))
        << r.err;
    EXPECT_TRUE(Contains(ReadFileBytes(Chip()), "\nsecurity 1\n"));

    const char* secured = "the chip reads as secured: every fuse 0";
    const std::string out = File("backup.jed");
    r = Cli(board, {"read", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, secured)) << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    r = Cli(board, {"read"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    r = Cli(board, {"verify", jed});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "morvenix-cli: Verify failed!\nmorvenix-cli: " + std::string(secured)))
        << r.err;
    r = Cli(board, {"blank-check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, secured)) << r.err;
}

// A chip of another family in the socket, whose fuse map is laid out otherwise than the
// selected type's, is found through its own addressing; --yes does not switch to it: write,
// erase, erase-all and security stop before VPP is ever raised, say which --type to give, and
// the chip stays exactly as it was.
TEST_F(CliTest, AChipOfAnotherLayoutStopsEveryCommandThatProgramsEvenWithYes) {
    struct Case {
        const char *chip, *type, *map;
    };
    for (const Case& c : {Case{"GAL22V10", "GAL16V8", "gal16v8-simple-gates.jed"},
                          Case{"GAL16V8", "GAL22V10", "gal22v10-decoder-vectors-crlf.jed"},
                          Case{"ATF16V8B", "ATF22V10C", "gal22v10-decoder-vectors-crlf.jed"}}) {
        const std::vector<std::string> socket = {"--virtual", c.chip, "--chip", Chip()};
        std::filesystem::remove(Chip());
        ASSERT_EQ(Cli(socket, {"detect"}).status, 0);
        const std::string before = ReadFileBytes(Chip());
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"write", kOwn + c.map}, {"erase"}, {"erase-all"},
              {"security"}}) {
            SCOPED_TRACE(std::string(c.chip) + " as " + c.type + ": " + command[0]);
            std::vector<std::string> args{"--type", c.type, "--yes", "--trace", File("trace.txt")};
            args.insert(args.end(), command.begin(), command.end());
            const Result r = Cli(socket, args);
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(Contains(r.err, "(--yes does not switch to another family)")) << r.err;
            EXPECT_TRUE(Contains(r.err, std::string("give --type ") + c.chip)) << r.err;
            EXPECT_FALSE(Contains(r.err, "done")) << r.err;
            EXPECT_FALSE(EverProgrammingPowered(ParseTrace(ReadFileBytes(File("trace.txt")))));
            EXPECT_EQ(ReadFileBytes(Chip()), before);
        }
    }
}

// A signature that names no type under any addressing (here one erased by ERASE ALL) stops
// every command that programs, --yes or not; told to go on, an erase is sent, and nothing says
// it was done.
TEST_F(CliTest, AnUnknownSignatureStopsEveryCommandThatProgramsEvenWithYes) {
    ASSERT_EQ(Cli(Board("GAL16V8"), {"read-pes"}).status, 0); // a new chip in the file
    std::string chip = ReadFileBytes(Chip());
    const size_t pesRow = chip.find("row 58 ");
    ASSERT_NE(pesRow, std::string::npos);
    chip.replace(pesRow + 7, 64, std::string(64, '1'));
    WriteFileBytes(Chip(), chip);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"write", kOwn + "gal16v8-simple-gates.jed"}, {"erase"},
          {"erase-all"}, {"security"}}) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> args{"--yes", "--trace", File("trace.txt")};
        args.insert(args.end(), command.begin(), command.end());
        const Result r = Cli(Board("GAL16V8"), args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "Unknown or illegal PES, continue? [y]es/[n]o n  (--yes "
                                    "does not answer this question)"))
            << r.err;
        EXPECT_TRUE(Contains(r.err, "give --unknown-signature to go on")) << r.err;
        EXPECT_FALSE(EverProgrammingPowered(ParseTrace(ReadFileBytes(File("trace.txt")))));
        EXPECT_EQ(ReadFileBytes(Chip()), chip);
    }
    const Result r = Cli(Board("GAL16V8"), {"--yes", "--unknown-signature", "erase"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "[y]es/[n]o y  (--unknown-signature)")) << r.err;
    EXPECT_TRUE(Contains(r.err, "Erase GAL: sent (")) << r.err;
    EXPECT_TRUE(Contains(r.err, "nothing shows whether it took it")) << r.err;
    EXPECT_FALSE(Contains(r.err, "done")) << r.err;
}

// A secured chip whose signature names no type reads only zeros: that may as well be a chip
// of another type read with the wrong addressing, so it is not told as a secured chip alone,
// which the user would erase.
TEST_F(CliTest, ZerosAfterAnUnknownSignatureAreNotCalledASecuredChip) {
    ASSERT_EQ(Cli(Board("GAL22V10"), {"read-pes"}).status, 0); // a new chip in the file
    std::string chip = ReadFileBytes(Chip());
    const size_t pesRow = chip.find("row 58 ");
    ASSERT_NE(pesRow, std::string::npos);
    // A signature of zeros but for one bit: no type's, yet not the silence of an empty socket.
    chip.replace(pesRow + 7, 132, "1" + std::string(131, '0'));
    chip.replace(chip.find("security 0"), 10, "security 1");
    WriteFileBytes(Chip(), chip);
    const Result r =
        Cli(Board("GAL22V10"), {"--yes", "--unknown-signature", "read", File("back.jed")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "Unknown or illegal PES, continue?")) << r.err;
    EXPECT_FALSE(Contains(r.err, "reads as secured")) << r.err;
    EXPECT_TRUE(Contains(r.err, "the chip may be of another type (try detect) or secured"))
        << r.err;
}

// A chip of another family answers the selected type's addressing with no signature; the
// signature check finds it through the other addressings and offers the switch, and the
// write goes on as the chip's type when its map is laid out alike.
TEST_F(CliTest, AChipOfAnotherFamilyIsOfferedAsTheDetectedType) {
    const std::vector<std::string> board = {"--virtual", "ATF22V10C", "--chip",
                                            Chip(),      "--type",    "GAL22V10"};
    const Result r = Cli(board, {"--yes", "write", kOwn + "gal22v10-decoder-vectors-crlf.jed"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "PES indicates a different GAL type than selected.")) << r.err;
    EXPECT_TRUE(Contains(r.err, "morvenix-cli: Verify ok.")) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Families, CliWriteTest,
    ::testing::Values(FamilyCase{"GAL16V8", "gal16v8-simple-gates.jed"},
                      FamilyCase{"GAL20V8", "gal20v8-complex-eqn2jed.jed"},
                      FamilyCase{"GAL22V10", "gal22v10-decoder-vectors-crlf.jed"},
                      FamilyCase{"ATF16V8B", "gal16v8-simple-gates.jed"},
                      FamilyCase{"ATF22V10B", "gal22v10-decoder-vectors-crlf.jed"},
                      FamilyCase{"ATF22V10C", "atf22v10c-counter-registered.jed"}),
    [](const auto& info) { return std::string(info.param.type); });

// --no-verify is the window's button: the security question comes inside Write GAL. A map
// that sets the fuse is then programmed with no verify before the fuse hides it, so that takes
// an option of its own.
TEST_F(CliTest, WriteWithoutVerifyAsksAboutTheSecurityFuseRightAfterWriting) {
    const std::string jed = File("secured.jed");
    WriteFileBytes(jed, WithSecurityFuse(ReadFileBytes(kOwn + "gal16v8-simple-gates.jed")));
    Result r = Cli(Board("GAL16V8"), {"--yes", "--no-verify", "write", jed});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(Contains(r.err, "give --security-without-verify too")) << r.err;
    EXPECT_FALSE(Contains(r.err, "Write GAL: done")) << r.err;
    EXPECT_FALSE(Contains(ReadFileBytes(Chip()), "\nsecurity 1\n"));

    r = Cli(Board("GAL16V8"), {"--yes", "--no-verify", "--security-without-verify", "write", jed});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(InOrder(r.err, {"Programming the security fuse", "Write GAL: done"})) << r.err;
    EXPECT_FALSE(Contains(r.err, "Verify")) << r.err;
    EXPECT_TRUE(Contains(ReadFileBytes(Chip()), "\nsecurity 1\n"));
}

// Each differing fuse is named where it lies, from a fault of the chip (a stuck array cell)
// or from a map that differs in one fuse of each kind.
TEST_F(CliTest, AFailedVerifyNamesEachFuseWhereItLies) {
    struct Case {
        const char* type;
        int fuse;
        bool stuck; // a chip fault; otherwise the chip was written with this fuse 0
        const char* where;
    };
    const Case cases[] = {
        {"GAL16V8", 100, true, "array product term 3, input 4"},
        {"GAL22V10", 100, true, "array product term 2, input 12"},
        {"ATF22V10C", 5807, true, "array product term 131, input 43"},
        {"GAL16V8", 2048, false, "configuration XOR(19) (OLMC pin 19)"},
        {"GAL16V8", 2127, false, "configuration AC1(12) (OLMC pin 12)"},
        {"GAL16V8", 2133, false, "configuration PTD(5) (product term 5)"},
        {"GAL16V8", 2192, false, "configuration SYN"},
        {"ATF16V8B", 2193, false, "configuration AC0"},
        {"GAL20V8", 2632, false, "configuration AC1(22) (OLMC pin 22)"},
        {"GAL20V8", 2567, false, "configuration XOR(15) (OLMC pin 15)"},
        {"GAL22V10", 5809, false, "configuration S1(23) (OLMC pin 23)"},
        {"ATF22V10B", 5826, false, "configuration S0(14) (OLMC pin 14)"},
        {"GAL16V8", 2060, false, "UES byte 0 bit 4"},
        {"GAL22V10", 5891, false, "UES byte 7 bit 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " fuse " + std::to_string(c.fuse));
        std::filesystem::remove(Chip());
        const auto board = Board(c.type);
        const std::string blank = File("blank.jed"), changed = File("changed.jed");
        WriteFileBytes(blank, QF(c.type) + "F1*");
        WriteFileBytes(changed, QF(c.type) + "F1*L" + std::to_string(c.fuse) + " 0*");
        ASSERT_EQ(Cli(board, {"read-pes"}).status, 0);
        if (c.stuck) {
            std::string chip = ReadFileBytes(Chip());
            WriteFileBytes(Chip(), chip + "stuck " + std::to_string(c.fuse) + " 0\n");
        } else {
            ASSERT_EQ(Cli(board, {"--yes", "write", changed}).status, 0);
        }
        // A stuck cell fails the verify that write runs itself.
        const Result r =
            c.stuck ? Cli(board, {"--yes", "write", blank}) : Cli(board, {"verify", blank});
        EXPECT_EQ(r.status, 1);
        const std::string region = std::string(c.where).substr(0, std::string(c.where).find(' '));
        const std::string count = region == "array"           ? "array 1, UES 0, configuration 0"
                                  : region == "configuration" ? "array 0, UES 0, configuration 1"
                                                              : "array 0, UES 1, configuration 0";
        EXPECT_TRUE(Contains(r.err, "morvenix-cli: Verify failed!\nfuses that differ (file " +
                                        std::string(c.type) + " map vs chip):\n  fuse " +
                                        std::to_string(c.fuse) + ": " + c.where +
                                        ": file 1, chip 0\n  1 fuse differs: " + count + "\n"))
            << r.err;
        EXPECT_FALSE(Contains(r.err, "SECURITY")) << r.err;
    }
}

TEST_F(CliTest, AFailedVerifyListsAtMost32FusesThenTheCountPerRegion) {
    const std::string map = File("zeros.jed");
    WriteFileBytes(map, "QF2194*F0*L0000 1*"); // a blank chip differs in every other fuse
    const Result r = Cli(Board("GAL16V8"), {"verify", map});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "  fuse 1: array product term 0, input 1: file 0, chip 1\n"));
    EXPECT_TRUE(Contains(r.err, "  fuse 32: array product term 1, input 0: file 0, chip 1\n"
                                "  ... and 2161 more\n"
                                "  2193 fuses differ: array 2047, UES 64, configuration 82\n"))
        << r.err;
}

TEST_F(CliTest, BlankCheckTellsABlankChipFromAProgrammedOne) {
    const auto board = Board("GAL22V10");
    Result r = Cli(board, {"blank-check"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "GAL22V10 is blank\n");
    const std::string map = File("one.jed");
    WriteFileBytes(map, "QF5892*F1*L0044 0*L5808 0 0*L5830 0*");
    ASSERT_EQ(Cli(board, {"--yes", "write", map}).status, 0);
    r = Cli(board, {"-q", "blank-check"}); // a failure is told even when quiet
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "GAL22V10 is not blank: programmed fuses: array 1, UES 1, configuration 2\n");
}

// detect reads the signature with each family's addressing in turn and never switches VPP on.
TEST_F(CliTest, DetectNamesTheTypeInTheSocketWithoutProgrammingPower) {
    for (const char* type : {"GAL20V8", "GAL22V10", "ATF16V8B", "ATF22V10C"}) {
        SCOPED_TRACE(type);
        const std::string trace = File("trace.txt");
        const Result r = Cli({"--virtual", type, "--trace", trace, "detect"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(type) + "\n");
        EXPECT_FALSE(EverProgrammingPowered(ParseTrace(ReadFileBytes(trace))));
    }
    // read-pes without --type detects the type first.
    Result r = Cli({"--virtual", "ATF22V10C", "--chip", Chip(), "read-pes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "\n  Atmel ATF22V10C VPP=")) << r.out;
    // A blank chip whose signature is erased answers as nothing, as an empty socket would.
    ASSERT_EQ(Cli(Board("ATF22V10C"), {"--yes", "erase-all"}).status, 0);
    r = Cli({"--virtual", "ATF22V10C", "--chip", Chip(), "detect"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contains(r.err, "no chip answers: the socket may be empty, the chip not seated "
                                "or turned round, or its signature erased (ERASE ALL)"))
        << r.err;
}

// "-" is standard output for read (the framed file itself) and standard input for the
// commands that take a map; a name is kept exactly as given, with or without an extension.
TEST_F(CliTest, DashIsTheStandardStreamAndNamesAreKeptAsGiven) {
    const auto board = Board("GAL16V8");
    ASSERT_EQ(Cli(board, {"--yes", "write", kOwn + "gal16v8-simple-gates.jed"}).status, 0);

    const std::string named = File("backup"); // no extension: none is added
    Result r = Cli(board, {"read", named});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(named + ".JED"));
    const std::string file = ReadFileBytes(named);

    r = Cli(board, {"read", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists("-.JED"));
    ASSERT_GE(r.out.size(), 6u);
    EXPECT_EQ(r.out[0], '\x02');
    EXPECT_EQ(r.out[r.out.size() - 5], '\x03');
    // The same framed file but for the time in its first line.
    const auto body = [](const std::string& t) { return t.substr(t.find("\r\n")); };
    EXPECT_EQ(body(r.out).substr(0, body(r.out).size() - 4),
              body(file).substr(0, body(file).size() - 4));

    SetInput(named);
    r = Cli(board, {"verify", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Cli(board, {"--yes", "write", "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    r = Cli({"--type", "GAL16V8", "check", "-"});
    EXPECT_EQ(r.out, "standard input: accepted for GAL16V8\n");
    EXPECT_EQ(Cli(board, {"verify", named}).status, 0);

    // Endless input is refused, not read forever.
    SetInput("/dev/zero");
    r = Cli({"--type", "GAL16V8", "check", "-"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "standard input holds more than")) << r.err;
}

TEST_F(CliTest, QuietPrintsNothingOnSuccess) {
    const auto board = Board("GAL22V10");
    const std::string jed = kOwn + "gal22v10-decoder-vectors-crlf.jed";
    for (const std::vector<std::string>& command : {std::vector<std::string>{"--yes", "write", jed},
                                                    {"verify", jed},
                                                    {"read", File("out.jed")},
                                                    {"--yes", "erase"},
                                                    {"blank-check"},
                                                    {"check", jed}}) {
        SCOPED_TRACE(command[command.size() - 1]);
        std::vector<std::string> args{"-q"};
        args.insert(args.end(), command.begin(), command.end());
        const Result r = Cli(board, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "");
    }
}

// --yes is for going ahead; a map whose fuses do not match its checksum is taken only with
// --accept-checksum, and without it nothing reaches the chip.
TEST_F(CliTest, AChecksumThatDoesNotMatchNeedsItsOwnOption) {
    const auto board = Board("GAL16V8");
    ASSERT_EQ(Cli(board, {"read-pes"}).status, 0);
    const std::string before = ReadFileBytes(Chip());
    std::string text = ReadFileBytes(kOwn + "gal16v8-simple-gates.jed");
    text.replace(text.find("*C265d"), 6, "*C265E");
    const std::string jed = File("bad-checksum.jed");
    WriteFileBytes(jed, text);

    Result r = Cli(board, {"--yes", "write", jed});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "morvenix-cli: Checksum given 265E calculated 265D: the map's "
                                "fuses do not match its checksum; check the file, or give "
                                "--accept-checksum to take the map as it is\n"))
        << r.err;
    EXPECT_EQ(ReadFileBytes(Chip()), before);

    r = Cli(board, {"--yes", "--accept-checksum", "write", jed});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "[o]k/[c]ancel o  (--accept-checksum)")) << r.err;
}

// At a terminal a question names its answers, and an answer that is none of them repeats it.
TEST_F(CliTest, AQuestionAtTheTerminalRepeatsUntilItGetsAnAnswerItNames) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    SetInput(ptsname(master));
    // With the terminal's own end open, what is typed now waits there to be read.
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    std::string text = ReadFileBytes(kOwn + "gal16v8-simple-gates.jed");
    text.replace(text.find("*C265d"), 6, "*C265E");
    const std::string jed = File("bad-checksum.jed");
    WriteFileBytes(jed, text);
    // The checksum question (asked once, as the map is read once), then the pulse
    // confirmation; the terminal keeps the lines until read.
    const std::string answers = "sure\nOK\nmaybe\ny\n";
    ASSERT_EQ(write(master, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
    const Result r = Cli(Board("GAL16V8"), {"--no-verify", "write", jed});
    close(slave);
    close(master);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(InOrder(r.err, {"Checksum given 265E calculated 265D [o]k/[c]ancel",
                                "answer with one of [o]k/[c]ancel", "Load JEDEC: ",
                                "Write GAL with Prog-Pulse 10 ms? [y]es/[n]o",
                                "answer with one of [y]es/[n]o", "Write GAL: done"}))
        << r.err;
}

// A closed pipe is a failed write: status 1 with a message, never death by SIGPIPE, and the
// board powered down.
TEST_F(CliTest, AClosedPipeOnStandardOutputFailsTheCommand) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    SetOutputDescriptor(fds[1]);
    const std::string trace = File("trace.txt");
    for (const char* command : {"read", "read-pes", "detect"}) {
        SCOPED_TRACE(command);
        const Result r = Cli(Board("GAL16V8"), {"--trace", trace, command});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, "cannot write to standard output")) << r.err;
        const std::vector<Access> accesses = ParseTrace(ReadFileBytes(trace));
        ASSERT_FALSE(accesses.empty());
        EXPECT_FALSE(VccOn(accesses.back().value));
    }
    close(fds[1]);
}

TEST_F(CliTest, CheckWarnsAboutIgnoredFieldsThatLookLikeFuseData) {
    struct Case {
        const char* name;
        std::string text;
        std::string warning; // after FILE; "" for none
    };
    const Case cases[] = {
        {"a file that lost an L", ReadFileBytes(kOwn + "gal16v8-missing-l.jed"),
         ":5:1: warning: a field that starts with a digit is ignored: is its L missing?\n"},
        {"digits first", "QF2194*F0*0000 0101*\r\n",
         ":1:11: warning: a field that starts with a digit is ignored: is its L missing?\n"},
        {"an L alone", "QF2194*F0*\r\nL*\r\n",
         ":2:1: warning: an L without its fuse number is ignored\n"},
        {"a lower-case l", "QF2194*F0*\r\n l0000 1*",
         ":2:2: warning: a field \"l\" is ignored (field letters are case-sensitive): is it an "
         "L?\n"},
        {"clean", ReadFileBytes(kOwn + "gal16v8-simple-gates.jed"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = File("t.jed");
        WriteFileBytes(file, c.text);
        Result r = Cli({"--type", "GAL16V8", "check", file});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string accepted = file + ": accepted for GAL16V8\n";
        EXPECT_EQ(r.out, (c.warning.empty() ? "" : file + c.warning) + accepted);
        r = Cli({"--type", "GAL16V8", "--strict", "check", file});
        EXPECT_EQ(r.status, c.warning.empty() ? 0 : 1) << r.err;
    }
}

// A port that cannot be used is told with its remedy; the kernel's view (/sys, /proc, /dev)
// comes from a fake tree.
TEST_F(CliTest, APortThatCannotBeUsedIsToldWithItsRemedy) {
    namespace fs = std::filesystem;
    const std::string root = File("root");
    const auto listPort = [&] {
        fs::create_directories(root + "/sys/bus/parport/devices/parport0");
        fs::create_directories(root + "/proc/sys/dev/parport/parport0");
        WriteFileBytes(root + "/proc/sys/dev/parport/parport0/base-addr", "888\t-1\n");
    };
    struct Case {
        const char* name;
        bool port, device, unprivileged;
        const char* says;
    };
    const Case cases[] = {
        {"no port at all", false, false, false,
         "morvenix-cli: the kernel lists no parallel port: modprobe parport_pc ppdev; to try "
         "without hardware use --virtual TYPE"},
        {"no ppdev", true, false, false, "Is the module ppdev loaded (modprobe ppdev)?"},
        {"no permission", true, true, true, "Permission denied. Is your user in the group lp?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        fs::create_directories(root);
        if (c.port) listPort();
        if (c.device) {
            fs::create_directories(root + "/dev");
            WriteFileBytes(root + "/dev/parport0", "");
            fs::permissions(root + "/dev/parport0", fs::perms::none);
        }
        SetEnvironment({"MORVENIX_KERNEL_ROOT=" + root});
        SetLauncher({});
        if (c.unprivileged && geteuid() == 0) {
            // root opens every file: the run drops to nobody, who needs to reach the tree.
            if (access("/usr/bin/setpriv", X_OK) != 0) {
                ADD_FAILURE() << "setpriv is needed to drop root";
                continue;
            }
            const std::string reach = "/usr/bin/setpriv --reuid=65534 --regid=65534 "
                                      "--clear-groups /usr/bin/test -x '" +
                                      kProgram + "'";
            if (std::system(reach.c_str()) != 0) {
                std::printf("[  NOTE    ] %s: nobody cannot reach %s; case left out\n", c.name,
                            kProgram.c_str());
                continue;
            }
            for (const std::string& dir : {File(""), File("home"), File("config"), File("tmp")})
                fs::permissions(dir, fs::perms::all);
            SetLauncher({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        }
        const Result r = Cli({"--type", "GAL16V8", "read-pes"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_EQ(r.out, "");
    }
    SetLauncher({});
}

} // namespace

// show and test as a user runs them: no port, the type from the map's fuse count when --type
// is not given, and a file's vectors run against the map read back from a chip.
TEST_F(CliTest, TestRunsAFilesVectorsAgainstTheMapReadBackFromAChip) {
    const std::string design = kOwn + "gal22v10-decoder-vectors-crlf.jed";
    Result r = Cli({"test", design});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "5/5 vectors pass")) << r.out;
    r = Cli({"show", design});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.out, "GAL22V10")) << r.out;

    const auto board = Board("GAL22V10");
    ASSERT_EQ(Cli(board, {"--yes", "-q", "write", design}).status, 0);
    const std::string back = File("back.jed");
    ASSERT_EQ(Cli(board, {"-q", "read", back}).status, 0);
    r = Cli({"--type", "GAL22V10", "test", design, "--map", back});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "5/5 vectors pass")) << r.out;

    // An erased chip no longer does what the vectors say.
    ASSERT_EQ(Cli(board, {"--yes", "-q", "erase"}).status, 0);
    ASSERT_EQ(Cli(board, {"-q", "--yes", "read", back}).status, 0);
    r = Cli({"test", design, "--map", back});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out, "expected")) << r.out;

    r = Cli({"test", MORVENIX_SOURCE_DIR "/examples/gal16v8-pattern.jed"});
    EXPECT_EQ(r.status, 1) << "a file without vectors";

    // QF5893 with the ATF22V10C's power-down fuse set: the map asks for what this programmer
    // does not program, so show refuses it as write does, with --type or without.
    std::string text = ReadFileBytes(kOwn + "atf22v10c-counter-registered.jed");
    text.replace(text.find("*QF5892"), 7, "*QF5893");
    text.insert(text.find("*C"), "*L5892 1\n");
    const std::string powerDown = File("power-down.jed");
    WriteFileBytes(powerDown, text);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--accept-checksum", "show", powerDown},
          {"--accept-checksum", "--type", "ATF22V10C", "show", powerDown}}) {
        r = Cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "power-down fuse (5892), which this programmer does not "
                                    "program"))
            << r.err;
    }
}
