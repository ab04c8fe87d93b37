// morvenix-cli end to end, as a user runs it: the built program as a subprocess on the
// emulated board, with its chip kept in a chip file between runs, a private HOME and config
// directory, and standard input that is not a terminal. Every run also checks that the
// program left the user's profile untouched and its temporary directory empty.
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/chip.h"
#include "board/chip_types.h"
#include "cli_fixture.h"

namespace {

using namespace clitest;

// ---------------------------------------------------------------------------------------
// Every command on a chip of each family, each run a new process that finds the chip where
// the previous run left it.

struct FamilyCase {
    const char* type;
    const char* fixture;
    const char* fuseChecksum; // the C field of the fixture, as the writer prints it
};

class CliFamilyTest : public CliTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(CliFamilyTest, EveryCommandRunsEndToEndWithTheChipCarriedAcrossRuns) {
    const FamilyCase& c = GetParam();
    const auto board = Board(c.type);
    const std::string jed = kOwn + c.fixture;
    const std::string blank = Hex(board::BlankSignature(*board::ParseChipType(c.type)));

    // -v shows the parameter dialog's lines; write goes on to verify.
    Result r = Cli(board, {"--yes", "-v", "write", jed});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "morvenix-cli: Write GAL\n  ")) << r.err;
    EXPECT_TRUE(Contains(r.err, "\n  PES: " + blank + "\n  VPP=")) << r.err;
    EXPECT_TRUE(Contains(r.err, "  Prog-Pulse: 10 ms\n")) << r.err;
    EXPECT_TRUE(Contains(r.err, "[y]es/[n]o y")) << r.err;
    EXPECT_TRUE(Contains(r.err, "Write GAL: done (Prog-Pulse 10 ms)\n")) << r.err;
    EXPECT_TRUE(Contains(r.err, "morvenix-cli: Verify ok.\n")) << r.err;

    // A run that asks nothing: verify against the chip the first run wrote.
    r = Cli(board, {"verify", jed});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "morvenix-cli: Verify ok.\n");

    // read OUT.jed: the framed file as Save JEDEC writes it, with the fixture's fuse checksum.
    const std::string out = File("read.jed");
    r = Cli(board, {"read", out});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string saved = ReadFileBytes(out);
    ASSERT_GE(saved.size(), 6u);
    EXPECT_EQ(saved[0], '\x02');
    ASSERT_EQ(saved[saved.size() - 5], '\x03');
    int sum = 0;
    for (std::size_t i = 0; i + 4 < saved.size(); ++i)
        sum += static_cast<signed char>(saved[i]);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", sum & 0xFFFF);
    EXPECT_EQ(saved.substr(saved.size() - 4), digits);
    const std::string text = saved.substr(1, saved.size() - 6);
    EXPECT_TRUE(Contains(text, std::string("\r\n") + c.fuseChecksum + "\r\n")) << text;

    // The map read back is the chip's, and so the one written.
    r = Cli(board, {"verify", out});
    EXPECT_EQ(r.status, 0) << r.err;

    // read without a file: the same text on standard output (its first line holds the time).
    r = Cli(board, {"read"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto body = [](const std::string& t) { return t.substr(t.find("\r\n")); };
    EXPECT_EQ(body(r.out), body(text) + "\r\n");

    r = Cli(board, {"read-pes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("PES: " + blank + "\n", 0), 0u) << r.out;
    EXPECT_TRUE(Contains(r.out, std::string(c.type) + " VPP=")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Unknown")) << r.out; // a new chip names its maker

    // write-pes with the first byte changed (it carries no meaning), then read it back.
    std::vector<std::string> pes{"write-pes", "--yes", "5a"};
    std::istringstream bytes(blank.substr(3));
    for (std::string b; bytes >> b;)
        pes.push_back(b);
    r = Cli(board, pes);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "Write PES: done (Prog-Pulse ")) << r.err;
    r = Cli(board, {"read-pes"});
    EXPECT_EQ(r.out.rfind("PES: 5A " + blank.substr(3) + "\n", 0), 0u) << r.out;

    r = Cli(board, {"--yes", "erase"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "Erase GAL: done (Erase-Pulse 100 ms)\n")) << r.err;
    r = Cli(board, {"verify", jed});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "morvenix-cli: Verify failed!\n")) << r.err;

    // The security fuse hides the map: the same file no longer verifies.
    EXPECT_EQ(Cli(board, {"--yes", "write", jed}).status, 0);
    r = Cli(board, {"--yes", "security"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "Programming the security fuse will prohibit")) << r.err;
    EXPECT_TRUE(Contains(r.err, "SECURITY: done (Prog-Pulse 10 ms)\n")) << r.err;
    EXPECT_EQ(Cli(board, {"verify", jed}).status, 1);

    // ERASE ALL takes the signature too: the next signature check finds nothing it knows, and
    // where every addressing reads the blank bytes, no chip at all.
    r = Cli(board, {"--yes", "erase-all"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "Erase the whole GAL will also erase the PES")) << r.err;
    r = Cli(board, {"--no", "read-pes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "morvenix-cli: Unknown or illegal PES, continue? [y]es/[n]o n") ||
                Contains(r.err, "morvenix-cli: no chip answers: the socket may be empty"))
        << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Families, CliFamilyTest,
    ::testing::Values(FamilyCase{"GAL16V8", "gal16v8-simple-gates.jed", "C265D"},
                      FamilyCase{"GAL22V10", "gal22v10-decoder-vectors-crlf.jed", "C4831"},
                      FamilyCase{"ATF22V10C", "atf22v10c-counter-registered.jed", "C21E2"}),
    [](const auto& info) { return std::string(info.param.type); });

// ---------------------------------------------------------------------------------------

TEST_F(CliTest, VerifyFailsOnAChangedMap) {
    const auto board = Board("GAL16V8");
    const std::string read = File("read.jed");
    ASSERT_EQ(Cli(board, {"--yes", "write", kOwn + "gal16v8-simple-gates.jed"}).status, 0);
    ASSERT_EQ(Cli(board, {"read", read}).status, 0);
    // One fuse flipped; C0000 asks for no checksum, so only the device can tell.
    std::string text = ReadFileBytes(read);
    const std::size_t row = text.find("\r\nL0256 0");
    ASSERT_NE(row, std::string::npos);
    text[row + 8] = '1';
    text.replace(text.find("\r\nC265D"), 7, "\r\nC0000");
    const std::string changed = File("changed.jed");
    WriteFileBytes(changed, text);

    const Result r = Cli(board, {"verify", changed});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "morvenix-cli: Verify failed!\nfuses that differ (file GAL16V8 map vs chip):\n"
                     "  fuse 256: array product term 8, input 0: file 1, chip 0\n"
                     "  1 fuse differs: array 1, UES 0, configuration 0\n");
}

TEST_F(CliTest, CheckReportsTheLineColumnAndCaretOfTheError) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        int status;
        std::string report; // after "FILE"
    };
    const Case cases[] = {
        {"framed CR LF",
         "\x02Hdr*\r\nQF2194*\r\nL0000 01x1*\r\n\x03"
         "0000",
         {},
         1,
         ":3:9: Error in JEDEC\n  L0000 01x1*\n          ^\n"},
        {"LF only, error at a line start",
         "Hdr*\nQF2194*F0*L0000\n0110\n#*\n",
         {},
         1,
         ":4:1: Error in JEDEC\n  #*\n  ^\n"},
        {"checksum refused: caret at its C",
         "Hdr*\r\nQF2194*\r\nF0*\r\nC1234*\r\n",
         {"--no"},
         1,
         ":4:1: Error in JEDEC\n  C1234*\n  ^\n"},
        // --yes is for going ahead; a checksum that does not match needs its own option.
        {"checksum refused with --yes",
         "Hdr*\r\nQF2194*\r\nF0*\r\nC1234*\r\n",
         {"--yes"},
         1,
         ":4:1: Error in JEDEC\n  C1234*\n  ^\n"},
        {"checksum accepted with --accept-checksum",
         "Hdr*\r\nQF2194*\r\nF0*\r\nC1234*\r\n",
         {"--accept-checksum"},
         0,
         ": accepted for GAL16V8\n"},
        {"checksum question refused without a terminal",
         "Hdr*\r\nQF2194*\r\nF0*\r\nC1234*\r\n",
         {},
         1,
         ":4:1: Error in JEDEC\n  C1234*\n  ^\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = File("t.jed");
        WriteFileBytes(file, c.text);
        std::vector<std::string> args{"--type", "GAL16V8"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"check", file});
        const Result r = Cli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, file + c.report);
    }
    const Result real =
        Cli({"--type", "GAL22V10", "check", kOwn + "atf22v10b-out-of-order-no-etx.jed"});
    EXPECT_EQ(real.status, 0) << real.err;
    const Result missing = Cli({"--type", "GAL16V8", "check", File("none.jed")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.err, "none.jed: no such file")) << missing.err;
}

TEST_F(CliTest, UsageErrorsExitWithStatus2) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "no command given"},
        {{"--type", "GAL16V8", "frobnicate"}, "unknown command frobnicate"},
        {{"--type", "GAL16V8", "--bogus", "erase"}, "unknown option --bogus"},
        {{"erase"}, "erase needs --type NAME"},
        {{"--type", "GAL99", "erase"}, "--type GAL99: unknown type"},
        {{"--type", "GAL16V8", "write"}, "write: missing FILE"},
        {{"--type", "GAL16V8", "check"}, "check: missing FILE"},
        {{"--type", "GAL16V8", "erase", "extra"}, "erase: too many arguments"},
        {{"--type", "GAL16V8", "--port", "4", "erase"}, "--port 4"},
        {{"--type", "GAL16V8", "--pulse", "fast", "erase"}, "--pulse fast"},
        {{"--type", "GAL16V8", "--chip", "c.txt", "erase"}, "--chip needs --virtual"},
        {{"--type", "GAL16V8", "--yes", "--no", "erase"}, "exclude each other"},
        {{"--type", "GAL16V8", "--virtual", "PAL16L8", "erase"}, "--virtual PAL16L8"},
        {{"--type"}, "--type needs a value"},
        {{"--type", "GAL16V8", "--type", "GAL20V8", "erase"},
         "--type given twice (GAL16V8 and GAL20V8)"},
        {{"--type=GAL16V8", "--pulse=100", "--pulse", "200", "erase"}, "--pulse given twice"},
        {{"--type", "GAL16V8", "write-pes", "00", "02"},
         "has 8 bytes (B1 B2 B3 B4 D1 D2 D3 D4); 2 given"},
        // An empty value (an unset shell variable) never means the default: --virtual= would
        // otherwise drive the real ports.
        {{"--virtual=", "--type", "GAL16V8", "erase"}, "--virtual needs a value; an empty one"},
        {{"--virtual", "", "--type", "GAL16V8", "erase"}, "--virtual needs a value"},
        {{"--type=", "erase"}, "--type needs a value; an empty one"},
        {{"--type", "GAL16V8", "--chip=", "erase"}, "--chip needs a value"},
        {{"--type", "GAL16V8", "--trace=", "erase"}, "--trace needs a value"},
        {{"--type", "GAL16V8", "--vcd=", "erase"}, "--vcd needs a value"},
        {{"--type", "GAL16V8", "--pulse=", "erase"}, "--pulse needs a value"},
        {{"--type", "GAL16V8", "--port=", "erase"}, "--port needs a value"},
        {{"--type", "GAL16V8", "--map=", "test", "x.jed"}, "--map needs a value"},
        {{"--type", "GAL16V8", "--yes=1", "erase"}, "--yes takes no value"},
        {{"--type", "GAL16V8", "-qx", "erase"}, "unknown option -x"},
        {{"--type", "GAL16V8", "-qv", "erase"}, "--quiet and --verbose exclude each other"},
        {{"--type", "GAL16V8", "--map", "o.jed", "check", "x.jed"}, "--map belongs to test"},
        {{"--type", "GAL16V8", "--strict", "verify", "x.jed"}, "--strict belongs to check"},
        {{"--type", "GAL16V8", "show"}, "show: missing FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The trace and the VCD file are created empty before the command reads its files; the
    // chip file is written over the file read saved.
    const std::string mine = File("mine.jed");
    const std::string text = ReadFileBytes(kOwn + "gal16v8-simple-gates.jed");
    WriteFileBytes(mine, text);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--virtual", "GAL16V8", "--type", "GAL16V8", "--trace", mine,
                                   "--yes", "write", mine},
          {"--type", "GAL16V8", "--vcd", mine, "check", mine},
          {"--vcd", mine, "test", kOwn + "gal16v8-simple-gates.jed", "--map", mine},
          {"--virtual", "GAL16V8", "--type", "GAL16V8", "--trace", mine, "read", mine}}) {
        const Result r = Cli(args);
        EXPECT_EQ(r.status, 2) << args[args.size() - 1];
        EXPECT_TRUE(Contains(r.err, mine + " is also the command's file " + mine)) << r.err;
        EXPECT_EQ(ReadFileBytes(mine), text);
    }
    const std::vector<std::string> board = {"--virtual", "GAL16V8", "--chip",
                                            Chip(),      "--type",  "GAL16V8"};
    ASSERT_EQ(Cli(board, {"--yes", "write", mine}).status, 0);
    const std::string chip = ReadFileBytes(Chip());
    const Result overChip = Cli(board, {"read", Chip()});
    EXPECT_EQ(overChip.status, 2);
    EXPECT_TRUE(Contains(overChip.err, "--chip " + Chip() + " is also the command's file"))
        << overChip.err;
    EXPECT_EQ(ReadFileBytes(Chip()), chip);
    const Result help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: morvenix-cli")) << help.out;
}

// "--name=value" is "--name value", and "--" ends the options, so a file may start with "-".
TEST_F(CliTest, OptionsTakeTheirValueAfterAnEqualsSignAndDoubleDashEndsThem) {
    const std::string jed = File("-x.jed");
    WriteFileBytes(jed, ReadFileBytes(kOwn + "gal16v8-simple-gates.jed"));
    const Result r = Cli({"--type=GAL16V8", "check", "--", jed});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, jed + ": accepted for GAL16V8\n");
    EXPECT_EQ(Cli({"--type=GAL16V8", "--virtual=GAL16V8", "--yes", "read-pes"}).status, 0);
    // Bundled short options: -qh is -q -h.
    const Result help = Cli({"-qh"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: morvenix-cli")) << help.out;
}

// Files that hold no usable map for the type are refused by the system's reader when Load
// JEDEC reads them: the board only ever sees the window's start-up power-down, and the chip
// stays as it was.
TEST_F(CliTest, AnInputFileWithoutAUsableMapForTheTypeIsRefusedAndTheChipIsUntouched) {
    const std::string gatter = ReadFileBytes(kOwn + "gal16v8-simple-gates.jed");
    std::string binary;
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>((i * 37 + 11) % 256 == '*' ? 0 : (i * 37 + 11) % 256);
    struct Case {
        const char* name;
        std::string type, text; // text "" with name "directory": a directory
        const char* says;       // after the file's path; "" for accepted
    };
    const Case cases[] = {
        {"directory", "GAL16V8", "", " is a directory, not a JEDEC file"},
        {"empty", "GAL16V8", "", " holds no JEDEC text"},
        {"only a frame", "GAL16V8",
         "\x02\r\n\x03"
         "0000",
         " holds no JEDEC text"},
        {"binary", "GAL16V8", binary, " holds no fuse field (L or F): it is not a JEDEC fuse map"},
        {"header only", "GAL16V8", "just a note, no fields", " holds no fuse field"},
        {"cut at the editor's end", "GAL16V8",
         "\x02N " + std::string(17000, 'x') + "*" + gatter.substr(1),
         ": its JEDEC text runs past the 16384 bytes Load JEDEC reads"},
        {"another type", "GAL16V8", ReadFileBytes(kOwn + "gal22v10-decoder-vectors-crlf.jed"),
         " is a map of 5892 fuses (QF5892), but a GAL16V8 has 2194: check --type"},
        {"a 16V8 map for a 22V10", "ATF22V10C", gatter,
         " is a map of 2194 fuses (QF2194), but a ATF22V10C has 5892 (or 5828 without the "
         "UES): check --type"},
        {"22V10 map without UES", "GAL22V10", ReadFileBytes(kOwn + "gal22v10-no-ues-p22v10.jed"),
         ""},
        {"long frame, short text", "GAL16V8", gatter + std::string(17000, 'x'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto board = Board(c.type);
        std::filesystem::remove(Chip());
        ASSERT_EQ(Cli(board, {"read-pes"}).status, 0);
        const std::string chip = ReadFileBytes(Chip());
        const std::string file = File("in.jed");
        std::filesystem::remove_all(file);
        if (std::string(c.name) == "directory")
            std::filesystem::create_directory(file);
        else
            WriteFileBytes(file, c.text);
        for (const char* command : {"check", "write"}) {
            const std::string trace = File("trace.txt");
            const Result r = Cli(board, {"--yes", "--trace", trace, command, file});
            if (!*c.says) {
                EXPECT_EQ(r.status, 0) << r.err;
                continue;
            }
            EXPECT_EQ(r.status, 1) << command;
            EXPECT_TRUE(Contains(r.err, "morvenix-cli: " + file + c.says)) << r.err;
            for (const Access& a : ParseTrace(ReadFileBytes(trace)))
                EXPECT_FALSE(a.kind == 'W' && a.address == 0x37A && VccOn(a.value)) << command;
            EXPECT_EQ(ReadFileBytes(Chip()), chip) << command;
        }
    }
}

TEST_F(CliTest, AReadThatCannotBeSavedSaysWhichFileAndKeepsNoPartialFile) {
    const auto board = Board("GAL16V8");
    const std::string target = File("out.jed");
    std::filesystem::create_directory(target);
    const Result r = Cli(board, {"read", target});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("morvenix-cli: " + target + " was not saved", 0), 0u) << r.err;
    EXPECT_FALSE(Contains(r.err, "Can not create from file")) << r.err; // said once
    EXPECT_TRUE(std::filesystem::is_empty(target));
    for (const auto& entry : std::filesystem::directory_iterator(File("")))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();

    // A directory that does not exist is said to be missing, not to be write-protected.
    const std::string nowhere = File("missing") + "/out.jed";
    const Result missing = Cli(board, {"read", nowhere});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(
        Contains(missing.err, nowhere + " was not saved: there is no directory " + File("missing")))
        << missing.err;
    EXPECT_FALSE(Contains(missing.err, "not writable")) << missing.err;
}

// A chip file that cannot be used is named with what to do, and is left as it was.
TEST_F(CliTest, AChipFileThatCannotBeUsedIsRefusedAndKeptAsItWas) {
    ASSERT_EQ(Cli(Board("GAL16V8"), {"read-pes"}).status, 0);
    const std::string good = ReadFileBytes(Chip());
    std::string shortRow = good;
    shortRow.erase(shortRow.find("row 1 ") + 6, 1);
    std::string binary = "\x01\x1b[2J";
    for (int i = 0; i < 500; ++i)
        binary += static_cast<char>(0x80 + i % 100);
    struct Case {
        const char* name;
        std::string content; // "" : a directory
        const char* says;
    };
    const Case cases[] = {
        {"directory", "", " is a directory, not a chip file"},
        {"a row cut short", shortRow, ":3: row 1 has 63 bits; the GAL16V8 holds 64 (repair"},
        {"binary", binary, ":1: expected \"type NAME\" first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chip = File("other.chip");
        std::filesystem::remove_all(chip);
        if (c.content.empty())
            std::filesystem::create_directory(chip);
        else
            WriteFileBytes(chip, c.content);
        const Result r =
            Cli({"--virtual", "GAL16V8", "--chip", chip, "--type", "GAL16V8", "--yes", "erase"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "morvenix-cli: " + chip + c.says)) << r.err;
        for (char ch : r.err)
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << "raw byte on the terminal";
        if (!c.content.empty()) {
            EXPECT_EQ(ReadFileBytes(chip), c.content);
        }
    }
}

// A fuse map that cannot reach standard output is lost, and the status says so.
TEST_F(CliTest, AReadToAFullStandardOutputFails) {
    std::filesystem::create_symlink("/dev/full", File("stdout"));
    const pid_t pid = Spawn({"--virtual", "GAL16V8", "--type", "GAL16V8", "read"});
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::filesystem::remove(File("stdout"));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(Contains(ReadFileBytes(File("stderr")), "cannot write to standard output"));
}

// Usage errors that only a dialog can tell: the pulse list and the signature fields.
TEST_F(CliTest, APulseOrSignatureTheDialogDoesNotOfferIsAUsageErrorAndTouchesNothing) {
    const auto board = Board("GAL16V8");
    const std::string jed = kOwn + "gal16v8-simple-gates.jed";
    const std::string trace = File("trace.txt");
    ASSERT_EQ(Cli(board, {"read-pes"}).status, 0); // creates the blank chip file
    const std::string before = ReadFileBytes(Chip());

    Result r = Cli(board, {"--yes", "--pulse", "15", "--trace", trace, "write", jed});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "--pulse 15: not offered by Write GAL; Prog-Pulse offers 1 2 5 10 "
                                "20 30 40 50 60 70 80 90 100 200 (ms)"))
        << r.err;
    // The pulse was checked before anything powered the chip, even for reading.
    for (const Access& a : ParseTrace(ReadFileBytes(trace)))
        EXPECT_FALSE(a.kind == 'W' && a.address == 0x37A && VccOn(a.value)) << a.micros;

    r = Cli(board, {"--yes", "--pulse", "10", "erase"}); // 10 is a programming pulse only
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "Erase-Pulse offers 12 25 50 100 200 400 (ms)")) << r.err;

    r = Cli(board, {"--yes", "write-pes", "00", "02", "1A"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "has 8 bytes (B1 B2 B3 B4 D1 D2 D3 D4); 3 given")) << r.err;

    // The bytes are checked before the window opens, like every usage error.
    for (const char* bad : {"100", "0x", "G1", ""}) {
        r = Cli(board, {"--yes", "write-pes", "00", "02", "1A", "A1", bad, "00", "00", "00"});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_TRUE(Contains(r.err, "write-pes: byte 5 \"" + std::string(bad) +
                                        "\" is not a byte; give two hex digits"))
            << r.err;
    }

    EXPECT_EQ(ReadFileBytes(Chip()), before);
}

// The edges of the command line, each a run that must stop (or go on) with one message and
// leave the chip, the files of the command and the working directory as they were.
TEST_F(CliTest, EdgesOfTheCommandLineStopWithOneMessageAndTouchNothing) {
    const auto board = Board("GAL16V8");
    const std::string jed = kOwn + "gal16v8-simple-gates.jed";
    ASSERT_EQ(Cli(board, {"read-pes"}).status, 0); // creates the blank chip file
    std::string bad = ReadFileBytes(jed);
    bad.replace(bad.find("*C265d"), 6, "*C265E");
    WriteFileBytes(File("bad.jed"), bad);
    const std::string out = File("out.jed");
    const std::string erasePulses =
        ": not offered by Erase GAL; Erase-Pulse offers 12 25 50 100 200 400 (ms)";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string says, saysNot;
    };
    const Case cases[] = {
        // Every width not offered, a number or not, gets the widths that are.
        {"pulse 0", {"--yes", "--pulse", "0", "erase"}, 2, "--pulse 0" + erasePulses, "give"},
        {"pulse 65536", {"--yes", "--pulse", "65536", "erase"}, 2, "--pulse 65536" + erasePulses,
         "give"},
        {"pulse 999999", {"--yes", "--pulse", "999999", "erase"}, 2,
         "--pulse 999999" + erasePulses, "give"},
        {"pulse ms", {"--yes", "--pulse", "10ms", "erase"}, 2, "--pulse 10ms" + erasePulses,
         "give"},
        {"pulse without a dialog", {"--pulse", "10", "read-pes"}, 2,
         "--pulse belongs to write, erase, erase-all, security, write-pes, batch, report, not to "
         "read-pes", ""},
        // "-" is no file for the recorders nor for the chip.
        {"trace -", {"--trace", "-", "read-pes"}, 2, "--trace -: give a file name", ""},
        {"vcd -", {"--vcd", "-", "read-pes"}, 2, "--vcd -: give a file name", ""},
        {"chip -", {"--virtual", "GAL16V8", "--chip", "-", "--type", "GAL16V8", "read-pes"}, 2,
         "--chip -: give a file name", ""},
        // Without a terminal a question names the options that answer it.
        {"checksum without a terminal", {"--type", "GAL16V8", "check", File("bad.jed")}, 1,
         "no terminal to answer this question; give --accept-checksum or --no",
         "give --yes or --no"},
        // A file that exists is replaced only by --yes (or at the terminal).
        {"read over a file, --no", {"--no", "read", out}, 1,
         "already exists. Do you want to replace it? [y]es/[n]o n  (--no)", "Save JEDEC"},
        {"read over a file, no terminal", {"read", out}, 1,
         "no terminal to answer this question; give --yes or --no", "Save JEDEC"},
    };
    const std::string chip = ReadFileBytes(Chip());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(out, "mine");
        const bool onBoard = c.args[0] != "--virtual" && c.args[0] != "--type";
        const Result r = onBoard ? Cli(board, c.args) : Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        if (!c.saysNot.empty()) {
            EXPECT_FALSE(Contains(r.err, c.saysNot)) << r.err;
        }
        EXPECT_EQ(ReadFileBytes(out), "mine");
        EXPECT_FALSE(std::filesystem::exists(File("-")));
        EXPECT_EQ(ReadFileBytes(Chip()), chip);
    }
    // --yes replaces it.
    const Result r = Cli(board, {"--yes", "read", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(ReadFileBytes(out), "*QF2194*"));
}

// Started with standard input, output and error closed, the program opens /dev/null on them:
// the chip file it opens later never takes its messages.
TEST_F(CliTest, ClosedStandardDescriptorsDoNotCarryMessagesIntoTheChipFile) {
    const auto board = Board("GAL16V8");
    const std::string jed = kOwn + "gal16v8-simple-gates.jed";
    SetLauncher({"sh", "-c", "exec \"$0\" \"$@\" <&- >&- 2>&-"});
    EXPECT_EQ(Cli(board, {"--yes", "-v", "write", jed}).status, 0);
    SetLauncher({});
    EXPECT_FALSE(Contains(ReadFileBytes(Chip()), "Morvenix")) << ReadFileBytes(Chip());
    const Result r = Cli(board, {"verify", jed});
    EXPECT_EQ(r.status, 0) << r.err;
}

// A run killed while it replaced the chip file leaves a hidden temporary beside it; the next
// run that holds the chip removes it, and only temporaries of that naming.
TEST_F(CliTest, TemporariesThatKilledRunsLeftBesideTheChipFileAreRemoved) {
    const auto board = Board("GAL16V8");
    ASSERT_EQ(Cli(board, {"read-pes"}).status, 0);
    const std::string stale = File(".chip.txt.Ab12Cd"), other = File(".chip.txt.notours");
    for (const std::string& path : {stale, other}) {
        WriteFileBytes(path, "type GAL16V8\n");
        const struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimes(path.c_str(), old), 0);
    }
    EXPECT_EQ(Cli(board, {"read-pes"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(CliTest, PulseOptionSetsTheWidthOfEveryProgrammingPulse) {
    const std::string trace = File("trace.txt");
    const Result r = Cli(Board("GAL16V8"), {"--yes", "--pulse", "20", "--trace", trace, "write",
                                            kOwn + "gal16v8-simple-gates.jed"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "Write GAL: done (Prog-Pulse 20 ms)\n")) << r.err;
    // STB pulses while powered for programming with P/V high: the row writes.
    int pulses = 0;
    uint64_t start = 0;
    unsigned last = 0x04;
    for (const Access& a : ParseTrace(ReadFileBytes(trace))) {
        if (a.kind != 'W' || a.address != 0x37A) continue;
        const bool programming = VccOn(a.value) && VppOn(a.value) && !(a.value & 8);
        if (programming && (a.value & 1) && !(last & 1)) start = a.micros;
        if (programming && !(a.value & 1) && (last & 1)) {
            ++pulses;
            EXPECT_GE(a.micros - start, 20000u);
            EXPECT_LT(a.micros - start, 20100u);
        }
        last = a.value;
    }
    EXPECT_EQ(pulses, 32 + 1 + 1); // array rows, UES row, configuration row
}

// A signature whose pulse is not in the list (algorithm 5, pulse code 14: 0 ms) leaves the
// parameter dialog without a selection; OK would only ask "Select Prog-Pulse first" again.
TEST_F(CliTest, AParameterDialogWithoutAPreselectedPulseNeedsThePulseOption) {
    const auto board = Board("GAL16V8");
    const std::vector<std::string> pes{"write-pes", "00", "05", "1A", "A1", "C0", "01", "00", "00"};
    const auto with = [&](std::vector<std::string> options) {
        options.insert(options.end(), pes.begin(), pes.end());
        return options;
    };
    Result r = Cli(board, with({"--yes"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "no Prog-Pulse is preselected")) << r.err;
    EXPECT_TRUE(Contains(r.err, "choose one with --pulse: 1 2 5 10 20")) << r.err;
    EXPECT_FALSE(Contains(r.err, "Select Prog-Pulse first")) << r.err;

    r = Cli(board, with({"--yes", "--pulse", "10"}));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string jed = kOwn + "gal16v8-simple-gates.jed";
    EXPECT_EQ(Cli(board, {"--yes", "write", jed}).status, 1);
    EXPECT_EQ(Cli(board, {"verify", jed}).status, 1);
    r = Cli(board, {"--yes", "--pulse", "10", "--no-verify", "write", jed});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "Write GAL: done (Prog-Pulse 10 ms)")) << r.err;
    EXPECT_EQ(Cli(board, {"verify", jed}).status, 0);
}

TEST_F(CliTest, NoOrNoTerminalStopsWriteGALAtTheParameterDialogWithTheChipUntouched) {
    const auto board = Board("GAL16V8");
    const std::string jed = kOwn + "gal16v8-simple-gates.jed";
    const std::string trace = File("trace.txt");
    ASSERT_EQ(Cli(board, {"read-pes"}).status, 0);
    const std::string before = ReadFileBytes(Chip());

    Result r = Cli(board, {"--no", "--trace", trace, "write", jed});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "morvenix-cli: Write GAL with Prog-Pulse 10 ms? [y]es/[n]o n  (--no)"))
        << r.err;
    EXPECT_FALSE(EverProgrammingPowered(ParseTrace(ReadFileBytes(trace))));
    EXPECT_EQ(ReadFileBytes(Chip()), before);

    r = Cli(board, {"write", jed});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "no terminal to answer this question; give --yes or --no"))
        << r.err;
    EXPECT_EQ(ReadFileBytes(Chip()), before);

    // A map that asks for the security fuse: the write is cancelled, so is the fuse.
    std::string text = ReadFileBytes(jed);
    text.replace(text.find("*G0"), 3, "*G1");
    const std::string secured = File("secured.jed");
    WriteFileBytes(secured, text);
    r = Cli(board, {"--no", "write", secured});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFileBytes(Chip()), before);
}

TEST_F(CliTest, ASignatureOfAnotherTypeIsOfferedAndTakenWithYes) {
    const auto board =
        std::vector<std::string>{"--virtual", "GAL20V8", "--chip", Chip(), "--type", "GAL16V8"};
    const Result r = Cli(board, {"--yes", "read"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "morvenix-cli: PES indicates a different GAL type than selected. "
                                "Change to detected GAL type GAL20V8? [y]es/[n]o/[c]ancel y"))
        << r.err;
    EXPECT_EQ(r.out.rfind("JEDEC file for GAL20V8 created on", 0), 0u) << r.out;

    // --no declines: the read stops instead of going on with the GAL16V8's addressing.
    const std::string declined = File("declined.jed");
    const Result no = Cli(board, {"--no", "read", declined});
    EXPECT_EQ(no.status, 1);
    EXPECT_TRUE(Contains(no.err,
                         "Change to detected GAL type GAL20V8? [y]es/[n]o/[c]ancel c  (--no)"))
        << no.err;
    EXPECT_FALSE(std::filesystem::exists(declined));

    // A map read for the GAL16V8 does not fit the GAL20V8 that --yes switches to: write and
    // verify stop there, and the chip keeps what it held.
    const std::string before = ReadFileBytes(Chip());
    for (const char* command : {"write", "verify"}) {
        const Result stopped = Cli(board, {"--yes", command, kOwn + "gal16v8-simple-gates.jed"});
        EXPECT_EQ(stopped.status, 1) << command;
        EXPECT_TRUE(Contains(stopped.err, "the chip answers as a GAL20V8, whose fuse map is laid "
                                          "out unlike the GAL16V8 map that was loaded"))
            << stopped.err;
        EXPECT_FALSE(Contains(stopped.err, "Verify ok.")) << stopped.err;
        EXPECT_EQ(ReadFileBytes(Chip()), before) << command;
    }
    // The ATF22V10B takes a GAL22V10 map fuse for fuse: switching to it is what --yes is for.
    const std::string atf = File("atf.txt");
    const std::vector<std::string> atfBoard = {"--virtual", "ATF22V10B", "--chip",
                                               atf,         "--type",    "GAL22V10"};
    const Result same =
        Cli(atfBoard, {"--yes", "write", kOwn + "gal22v10-decoder-vectors-crlf.jed"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_TRUE(Contains(same.err, "morvenix-cli: Verify ok.")) << same.err;
}

TEST_F(CliTest, APortThatIsNotPresentIsAFailure) {
    const Result r = Cli(Board("GAL16V8"), {"--port", "2", "read-pes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "LPT2 is not present (ports: LPT1: 0378)")) << r.err;
}

// Ctrl-C, SIGTERM or a hang-up in the middle of a write: the board is powered down through
// the normal power-down (VPP off at least 2 ms before VCC), and the chip file holds a readable
// chip.
TEST_F(CliTest, ASignalDuringWriteGALPowersTheBoardDownFirst) {
    // SIGHUP: the terminal was closed or the ssh session lost in the middle of the write.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        std::filesystem::remove(Chip());
        const std::string trace = File("trace.txt");
        WriteFileBytes(trace, "");
        // On the real clock with 100 ms pulses the array takes seconds: ample time to be
        // caught in the middle.
        const pid_t pid = Spawn({"--virtual", "GAL16V8", "--chip", Chip(), "--type", "GAL16V8",
                                 "--real-time", "--yes", "--pulse", "100", "--trace", trace,
                                 "write", kOwn + "gal16v8-simple-gates.jed"});
        ASSERT_GT(pid, 0);
        bool programming = false;
        for (int i = 0; i < 20000 && !programming; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::vector<Access> so_far = ParseTrace(ReadFileBytes(trace));
            int strobes = 0;
            for (const Access& a : so_far)
                if (a.kind == 'W' && a.address == 0x37A && VccOn(a.value) && VppOn(a.value) &&
                    (a.value & 1))
                    ++strobes;
            programming = strobes >= 3; // a few rows are written
        }
        ASSERT_TRUE(programming) << "the write never started";
        kill(pid, signal);
        const Result r = Wait(pid);
        EXPECT_EQ(r.status, 128 + signal) << r.err;
        const char* said = signal == SIGINT    ? "interrupted; the board is powered down"
                           : signal == SIGTERM ? "terminated; the board is powered down"
                                               : "hung up; the board is powered down";
        EXPECT_TRUE(Contains(r.err, said)) << r.err;

        const std::vector<Access> accesses = ParseTrace(ReadFileBytes(trace));
        ASSERT_FALSE(accesses.empty());
        // The last writes are the power-down: it ends with VCC off and VPP off, VPP going off
        // first, and no access follows it.
        const Access& last = accesses.back();
        EXPECT_EQ(last.kind, 'W');
        EXPECT_EQ(last.address, 0x37Au);
        EXPECT_FALSE(VccOn(last.value));
        EXPECT_FALSE(VppOn(last.value));
        uint64_t vppOff = 0, vccOff = 0;
        unsigned before = 0x04;
        for (const Access& a : accesses) {
            if (a.kind != 'W' || a.address != 0x37A) continue;
            if (VppOn(before) && !VppOn(a.value)) vppOff = a.micros;
            if (VccOn(before) && !VccOn(a.value)) vccOff = a.micros;
            before = a.value;
        }
        // VPP goes off when the signal comes, not after the power-down's 100 ms wait, so
        // the pulse that was running is not stretched.
        EXPECT_GE(vccOff, vppOff + 100000);
        EXPECT_EQ(vccOff, last.micros);
        EXPECT_EQ(ReplayRules(accesses, board::ChipType::GAL16V8), "");

        board::Chip chip;
        std::string error;
        EXPECT_TRUE(board::ReadChipFile(Chip(), &chip, &error)) << error;
    }
}

// rest: the start-up's power-down and nothing more, on the settings' port or --port's.
TEST_F(CliTest, RestPowersTheBoardDownAndDoesNothingElse) {
    const std::string trace = File("rest.trace");
    const Result r = Cli({"--virtual", "GAL16V8", "--trace", trace, "rest"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "rest: the board on LPT1 (0378) is powered down")) << r.err;
    const std::vector<Access> accesses = ParseTrace(ReadFileBytes(trace));
    ASSERT_FALSE(accesses.empty());
    EXPECT_EQ(accesses.back().value, 0x06u);
    for (const Access& a : accesses)
        EXPECT_FALSE(a.kind == 'W' && a.address == 0x37A && (VccOn(a.value) || VppOn(a.value)))
            << "rest powered the board";
    const Result absent = Cli({"--virtual", "GAL16V8", "--port", "2", "rest"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_TRUE(Contains(absent.err, "LPT2 is not present")) << absent.err;
}

// A write on the real clock with 100 ms programming pulses, caught in one of them: the last
// line of its trace begins a pulse (VCC on, VPP on, STB low). The array takes seconds.
class PulseTest : public CliTest {
  protected:
    static constexpr uint64_t kPulseMicros = 100000;

    pid_t StartWriteAndCatchAPulse() {
        WriteFileBytes(Trace(), "");
        std::filesystem::remove(Chip());
        const pid_t pid = Spawn({"--virtual", "GAL16V8", "--chip", Chip(), "--type", "GAL16V8",
                                 "--real-time", "--yes", "--no-verify", "--pulse", "100",
                                 "--trace", Trace(), "write", kOwn + "gal16v8-simple-gates.jed"});
        for (int i = 0; i < 20000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::vector<Access> so_far = ParseTrace(ReadFileBytes(Trace()));
            int begun = 0;
            for (const Access& a : so_far)
                if (a.kind == 'W' && a.address == 0x37A && VccOn(a.value) && VppOn(a.value) &&
                    (a.value & 1))
                    ++begun;
            const Access* last = so_far.empty() ? nullptr : &so_far.back();
            if (begun >= 3 && last->kind == 'W' && last->address == 0x37A && (last->value & 1))
                return pid;
        }
        ADD_FAILURE() << "no programming pulse was caught";
        return pid;
    }

    std::string Trace() const { return File("trace.txt"); }

    // The longest time VPP was on with STB low (a programming pulse as the chip sees it), and
    // the checks every end of such a write must pass: the board ends powered down, VPP off at
    // least 2 ms before VCC, no rule broken.
    uint64_t LongestPulseAndPowerDown() {
        const std::vector<Access> trace = ParseTrace(ReadFileBytes(Trace()));
        uint64_t longest = 0, since = 0, vppOff = 0, vccOff = 0;
        unsigned before = 0x04;
        for (const Access& a : trace) {
            if (a.kind != 'W' || a.address != 0x37A) continue;
            const bool was = VppOn(before) && (before & 1), is = VppOn(a.value) && (a.value & 1);
            if (!was && is) since = a.micros;
            if (was && !is) longest = std::max(longest, a.micros - since);
            if (VppOn(before) && !VppOn(a.value)) vppOff = a.micros;
            if (VccOn(before) && !VccOn(a.value)) vccOff = a.micros;
            before = a.value;
        }
        EXPECT_FALSE(VppOn(before) || VccOn(before)) << "the board was left powered";
        EXPECT_GE(vccOff, vppOff + 2000);
        EXPECT_EQ(ReplayRules(trace, board::ChipType::GAL16V8), "");
        return longest;
    }
};

bool Stopped(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Stopped in the middle of a pulse: by SIGSTOP (a debugger, kill -STOP), which only the guard's
// watchdog can answer, or by Ctrl-Z, which the program answers itself by powering down before
// it stops. Either way the pulse lasts no longer than asked plus the watchdog's margin, and
// after SIGCONT the write fails with the reason.
TEST_F(PulseTest, AProgramStoppedInAPulseHoldsVppNoLongerThanThePulseAndFails) {
    struct Case {
        const char* name;
        int signal;
        uint64_t longest; // microseconds of VPP on with STB low, at most
    };
    // The guard wakes at the deadline, give or take its own scheduling; the program's own
    // power-down comes at once, within the pulse (every pulse is a write longer than asked).
    const Case cases[] = {{"SIGSTOP", SIGSTOP, kPulseMicros + 20000 + 15000},
                          {"SIGTSTP", SIGTSTP, kPulseMicros + 1000}};
    SetOwnGroup(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = StartWriteAndCatchAPulse();
        ASSERT_GT(pid, 0);
        kill(pid, c.signal);
        EXPECT_TRUE(Stopped(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // four pulses long
        kill(pid, SIGCONT);
        const Result r = Wait(pid);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Contains(r.err, "morvenix-cli: LPT1: the operation was stopped with the "
                                    "programming voltage on; the board was powered down"))
            << r.err;
        EXPECT_FALSE(Contains(r.err, "Write GAL: done")) << r.err;
        EXPECT_LE(LongestPulseAndPowerDown(), c.longest);
    }
    SetOwnGroup(false);
}

// Ctrl-Z while nothing is powered stops the program at once, as any program; it goes on after
// SIGCONT as if nothing happened.
TEST_F(CliTest, CtrlZOutsideAnOperationJustStops) {
    SetOwnGroup(true);
    // Standard input from a pipe that stays silent: the program waits for the map, unpowered.
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    fcntl(input[1], F_SETFD, FD_CLOEXEC); // the program must see the end of the map
    SetInput("/proc/self/fd/" + std::to_string(input[0]));
    const pid_t pid = Spawn({"--virtual", "GAL16V8", "--type", "GAL16V8", "check", "-"});
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTSTP);
    EXPECT_TRUE(Stopped(pid));
    kill(pid, SIGCONT);
    const std::string map = ReadFileBytes(kOwn + "gal16v8-simple-gates.jed");
    ASSERT_EQ(write(input[1], map.data(), map.size()), static_cast<ssize_t>(map.size()));
    close(input[1]);
    close(input[0]);
    const Result r = Wait(pid);
    EXPECT_EQ(r.status, 0) << r.err;
    SetInput("");
    SetOwnGroup(false);
}

// The guard of a write ended in the middle of a pulse: SIGKILL ends it, and the program notices
// within that wait, powers the board down and fails; SIGSTOP leaves it unable to act, which the
// program notices as well (the guard's heartbeat stops); SIGTERM (a service manager stopping
// the whole group) does not end it, and the write goes on.
TEST_F(PulseTest, AGuardKilledInAnOperationEndsItPoweredDown) {
    struct Case {
        int signal;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {SIGKILL, 1,
         "LPT1: the guard that powers the board down if the program is killed has ended; the "
         "board was powered down"},
        {SIGSTOP, 1,
         "LPT1: the guard that powers the board down if the program is killed has ended; the "
         "board was powered down"},
        {SIGTERM, 0, "Write GAL: done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        const pid_t pid = StartWriteAndCatchAPulse();
        ASSERT_GT(pid, 0);
        std::vector<int> guards;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            std::getline(stat, line);
            int ppid = 0;
            char state = 0;
            const size_t close = line.rfind(')');
            if (line.find("(morvenix-guard)") != std::string::npos &&
                std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
                ppid == pid)
                guards.push_back(std::stoi(entry.path().filename().string()));
        }
        ASSERT_EQ(guards.size(), 1u);
        kill(guards[0], c.signal);
        const Result r = Wait(pid);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Contains(r.err, c.said)) << r.err;
        EXPECT_LE(LongestPulseAndPowerDown(), kPulseMicros + 5000);
    }
}

} // namespace
