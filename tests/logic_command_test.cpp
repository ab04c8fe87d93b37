// `show` and `test` as morvenix-cli runs them, through the command's entry with the texts it
// would have read: our own files and the real ones with compiler vectors, maps changed in one
// term, a map read back from the emulated chip, and the messages for files that cannot be run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/logic_command.h"
#include "device/device.h"
#include "jedec/jedec_writer.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "tests/support/engine_support.h"
#include "tests/support/ops_support.h"
#include "tests/support/real_jedec_files.h"
#include "tests/support/shared_fixtures.h"

// The command's source is compiled into this suite: morvenix-cli builds it with its own files.
#include "app/cli/logic_command.cpp"
#include "app/cli/pin_names.cpp"

namespace {

struct Result {
    int status;
    std::string out, err;
};

Result RunCommand(const std::string& command, const std::string& text, int type = UNKNOWN,
                  const std::string* map = nullptr) {
    cli::Options options;
    options.command = command;
    options.args = {"FILE"};
    options.type = type;
    if (map) options.mapFile = "OTHER";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Result r;
    r.status = cli::RunLogicCommand(options, text, map);
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

std::string RealFile(const std::string& name) {
    return ReadFileBytes((real_jedec::Folder() / name).string());
}

// Our own counter: two registered active-high outputs, AR, clocks, a preload and a pin list.
const char kCounter[] = "gal22v10-counter-vectors.jed";

// A file of our own: the counter, or one of the JEDEC fixtures.
std::string OwnFile(const std::string& name) {
    if (name != kCounter) return ReadFileBytes(real_jedec::Own(name));
    return ReadFileBytes(std::string(MORVENIX_SOURCE_DIR) + "/tests/fixtures/logic/" + name);
}

struct Summary {
    const char* file;
    const char* summary;
};

void ExpectAllVectorsPass(std::string (*read)(const std::string&),
                          const std::vector<Summary>& cases) {
    for (const Summary& c : cases) {
        const Result r = RunCommand("test", read(c.file));
        EXPECT_EQ(r.out, c.summary) << c.file;
        EXPECT_EQ(r.status, 0) << c.file << r.err;
    }
}

TEST(LogicCommand, RealFilesPassAllTheirCompilerVectors) {
    SKIP_WITHOUT_SHARED_FIXTURES("jedec/real");
    ExpectAllVectorsPass(RealFile,
                         {
                             {"gal16v8-bbc-multirom-cupl-vectors.jed", "41/41 vectors pass\n"},
                             {"gal16v8-arcadia-2mb-cart-cupl-vectors.jed", "4/4 vectors pass\n"},
                             {"gal22v10-c128-u3-cupl-vectors.jed", "21/21 vectors pass\n"},
                             {"gal22v10-c128-mmu256k-cupl-vectors.jed", "103/103 vectors pass\n"},
                         });
}

TEST(LogicCommand, OwnFilesPassAllTheirVectors) {
    ExpectAllVectorsPass(OwnFile,
                         {
                             {"gal16v8-simple-gates.jed", "4/4 vectors pass\n"},
                             {"gal16v8-registered-counter-handmade.jed", "10/10 vectors pass\n"},
                             {"gal22v10-decoder-vectors-crlf.jed", "5/5 vectors pass\n"},
                             {kCounter, "11/11 vectors pass\n"},
                         });
}

// The text with one fuse set to `value` by an L field added at its end, after every other
// field, as a hand edit or a failed cell would change it.
std::string WithFuse(std::string text, int fuse, int value) {
    const size_t etx = text.rfind('\x03');
    text.insert(etx == std::string::npos ? text.size() : etx,
                "L" + std::to_string(fuse) + " " + std::to_string(value) + "*");
    return text;
}

struct Changed {
    const char* file;
    int fuse, value;
    const char* out;       // what test prints
    const char* unchanged; // what it prints for the file as it is
    bool checksum = true;  // the file carries a fuse checksum, which the change no longer matches
};
// bbc-multirom: row 0 of pin 19 (/pin 6 * /pin 7) also takes pin 6, so it is never true.
// c128-u3: row 50 of pin 19 loses its only literal, pin 1, so pin 19 is always high.
const std::vector<Changed> kChangedReal = {
    {"gal16v8-bbc-multirom-cupl-vectors.jed", 16, 0,
     "vector 9, pin 19: expected L, got H\n"
     "vector 11, pin 19: expected L, got H\n"
     "vector 13, pin 19: expected L, got H\n"
     "vector 15, pin 19: expected L, got H\n"
     "vector 17, pin 19: expected L, got H\n"
     "vector 19, pin 19: expected L, got H\n"
     "vector 21, pin 19: expected L, got H\n"
     "vector 23, pin 19: expected L, got H\n"
     "33/41 vectors pass\n",
     "41/41 vectors pass\n"},
    {"gal22v10-c128-u3-cupl-vectors.jed", 2200, 1,
     "vector 12, pin 19: expected L, got H\n"
     "20/21 vectors pass\n",
     "21/21 vectors pass\n"},
};
// gates: pin 19's term 2 * 3 loses pin 3, so 2 alone makes it high.
// decoder: pin 19's term for pin 5 loses it, so pin 19 is always high.
// handmade counter: Q1's term EN * Q0 * /Q1 loses /Q1, so Q1 stays set from the count of 3 on.
// counter: Q1's term /Q1 * Q0 loses /Q1, so Q1 stays set from the count of 3 on.
const std::vector<Changed> kChangedOwn = {
    {"gal16v8-simple-gates.jed", 4, 1,
     "vector 4, pin 19: expected L, got H\n"
     "3/4 vectors pass\n",
     "4/4 vectors pass\n"},
    {"gal22v10-decoder-vectors-crlf.jed", 2216, 1,
     "vector 1, pin 19: expected L, got H\n"
     "vector 4, pin 19: expected L, got H\n"
     "3/5 vectors pass\n",
     "5/5 vectors pass\n"},
    {"gal16v8-registered-counter-handmade.jed", 327, 1,
     "vector 7, pin 18: expected L, got H\n"
     "9/10 vectors pass\n",
     "10/10 vectors pass\n", false},
    {kCounter, 534, 1,
     "vector 5, pin 22: expected L, got H\n"
     "vector 6, pin 22: expected L, got H\n"
     "vector 11, pin 22: expected L, got H\n"
     "8/11 vectors pass\n",
     "11/11 vectors pass\n", false},
};

void ExpectChangedTermsFail(std::string (*read)(const std::string&),
                            const std::vector<Changed>& cases) {
    for (const Changed& c : cases) {
        const Result r = RunCommand("test", WithFuse(read(c.file), c.fuse, c.value));
        EXPECT_EQ(r.out, c.out) << c.file;
        EXPECT_EQ(r.status, 1) << c.file;
        if (c.checksum) {
            EXPECT_NE(r.err.find("FILE: warning: the fuse checksum given is"), std::string::npos)
                << r.err;
        }
    }
}

TEST(LogicCommand, ChangedProductTermFailsAtTheVectorsAndPinItBreaks) {
    ExpectChangedTermsFail(OwnFile, kChangedOwn);
}

TEST(LogicCommand, ChangedProductTermOfARealFileFailsAtTheVectorsAndPinItBreaks) {
    SKIP_WITHOUT_SHARED_FIXTURES("jedec/real");
    ExpectChangedTermsFail(RealFile, kChangedReal);
}

struct Shown {
    const char* file;
    const char* head;    // the first line
    const char* excerpt; // a line of its equations
};

void ExpectShown(std::string (*read)(const std::string&), const std::vector<Shown>& cases) {
    for (const Shown& c : cases) {
        const Result r = RunCommand("show", read(c.file));
        EXPECT_EQ(r.status, 0) << c.file << r.err;
        EXPECT_EQ(r.out.rfind(c.head, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.excerpt), std::string::npos) << r.out;
    }
}

TEST(LogicCommand, ShowReadsTheTypeFromTheFuseCountAndNamesFeedbackByPin) {
    ExpectShown(
        OwnFile,
        {
            // QF5828: a 22V10 map without the UES
            {"gal22v10-no-ues-p22v10.jed", "GAL22V10\n", "  AR = 0\n"},
            // active-high registered 22V10 outputs feed back /Q: its column for pin 22 is /Q1
            {"atf22v10c-counter-registered.jed", "GAL22V10\n", "  O23.R = /O22\n"},
            {"gal20v8-complex-eqn2jed.jed", "GAL20V8 in complex mode\n", "  O15.OE = /I13\n"},
            {"gal16v8-registered-counter-handmade.jed",
             "GAL16V8 in registered mode: pin 1 clocks the registers, pin 11 low enables their "
             "outputs\n",
             "  O19.R = /I2 * /O19 * I3 + /I2 * O19 * /I3\n"},
            {"gal16v8-complex-tristate-crlf.jed", "GAL16V8 in complex mode\n", "  O18.OE = I1\n"},
            {"atf22v10c-qf5893.jed", "ATF22V10C\n",
             "  O23 = I2 * I3\n"},
        });
}

TEST(LogicCommand, ShowReadsTheTypeOfARealFileFromTheFuseCountAndNamesFeedbackByPin) {
    SKIP_WITHOUT_SHARED_FIXTURES("jedec/real");
    ExpectShown(
        RealFile,
        {
            // QF5828: a 22V10 map without the UES
            {"atf22v10c-jj65c02-decoder-cupl-p22v10.jed", "GAL22V10\n", "  AR = 0\n"},
            // active-high registered 22V10 outputs feed back /Q: Q0.R = /EN * /Q0 in its source
            {"atf22v10c-type103a-counter-galette.jed", "GAL22V10\n", "  O22.R = /O23 * /O22\n"},
            {"gal20v8-mame-complex-mode-cupl.jed", "GAL20V8 in complex mode\n",
             "  O15.OE = /I23\n"},
            {"gal16v8-mc14500-icu-galasm-crlf.jed",
             "GAL16V8 in registered mode: pin 1 clocks the registers, pin 11 low enables their "
             "outputs\n",
             "  O16.R = I4 * I5 * /I6 * /I7 * /O12\n"},
        });
}

TEST(LogicCommand, FilesThatCannotRunSayWhatToCheck) {
    const std::string sxegs = OwnFile("gal16v8-complex-tristate-crlf.jed"); // no vectors
    const std::string v = "*QF2194*F0*V1 ";
    struct Case {
        std::string command, text;
        int type;
        int status;
        std::string err, out;
    } cases[] = {
        {"test", sxegs, UNKNOWN, 1,
         "morvenix-cli: FILE: the file has no test vectors (V fields): there is nothing to "
         "run\n",
         ""},
        {"show", "*F0*L0 0*", UNKNOWN, 2,
         "morvenix-cli: FILE: the map gives no fuse count (QF); give the type with --type\n", ""},
        {"show", "*QF2195*F0*", UNKNOWN, 2,
         "morvenix-cli: FILE: QF2195 is the fuse count of no supported type; give the type "
         "with --type\n",
         ""},
        {"show", sxegs, GAL22V10, 1,
         "morvenix-cli: FILE: this is a map of 2194 fuses (QF), not a GAL22V10 map; check "
         "--type\n",
         ""},
        {"show", "*QF5892*QP20*F0*", GAL22V10, 1,
         "morvenix-cli: FILE: the file is for a 20-pin device (QP), the GAL22V10 has 24 pins; "
         "check --type\n",
         ""},
        {"show", "", GAL16V8, 1,
         "morvenix-cli: FILE: the text sets no fuses (no L or F field): is it a JEDEC fuse "
         "map?\n",
         ""},
        {"show", "*QF2194\n*L0000 01X*", UNKNOWN, 1,
         "morvenix-cli: FILE: line 2: the JEDEC text is not accepted at 'X'; check the field "
         "there\n",
         ""},
        {"test", v + "0000000000000000000*", UNKNOWN, 1,
         "morvenix-cli: FILE: line 1: vector 1 has 19 conditions for 20 pins; check the V "
         "field\n",
         ""},
        {"test", "*QF2194*F0*P 1 21*V1 00*", UNKNOWN, 1,
         "morvenix-cli: FILE: the pin list names pin 21, but the device has 20 pins; check the "
         "P field and --type\n",
         ""},
        {"test", v + "05000000000000000000*", UNKNOWN, 1, "",
         "vector 1, pin 2: condition '5' drives a super voltage, which only a hardware tester "
         "applies\n0/1 vectors pass\n"},
        {"test", v + "0Q000000000000000000*", UNKNOWN, 1, "",
         "vector 1, pin 2: 'Q' is not a test condition\n0/1 vectors pass\n"},
        {"test", v + "0P000000000000000000*", UNKNOWN, 1, "",
         "vector 1, pin 2: P (preload) belongs on the clock pin 1\n0/1 vectors pass\n"},
    };
    for (const Case& c : cases) {
        const Result r = RunCommand(c.command, c.text, c.type);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_EQ(r.err, c.err) << c.text;
        EXPECT_EQ(r.out, c.out) << c.text;
    }
    const std::string other = sxegs;
    EXPECT_EQ(RunCommand("show", sxegs, UNKNOWN, &other).status, 2);
}

// A map written to the emulated chip and read back, as a person checks a programmed chip:
// the read-back passes the file's vectors, and a cell that did not take fails them.
class LogicReadBack : public ops_test::OpsTest {
  protected:
    std::string WriteAndReadBack(GALTYPE type, const std::string& text, int brokenFuse = -1) {
        Insert(type);
        gal = type;
        ReadPES(0, pes);
        std::vector<char> fuses;
        std::string error;
        std::vector<std::string> warnings;
        EXPECT_TRUE(logic::ReadFuseMap(text, &fuses, &error, &warnings)) << error;
        std::copy(fuses.begin(), fuses.end(), fusemap);
        TheParameterAnswer().pulse = 10;
        ConfirmThroughTheDialog(kModeWriteGAL);
        WriteGAL(0, fusemap);
        if (brokenFuse >= 0) {
            // Array fuse f is bit f / rows of programmer row f % rows.
            board::Chip chip = board_.GetChip();
            const int rows = galinfo[type].rows;
            chip.array[brokenFuse % rows][brokenFuse / rows] ^= 1;
            board_.SetChip(chip);
        }
        std::fill(backup, backup + kFuseMapSize, 0);
        ReadGAL(0, backup);
        FormatJEDEC(type, backup, galbuffer);
        return galbuffer;
    }
    void ExpectReadBackRunsTheVectors(std::string (*read)(const std::string&),
                                      const std::vector<Changed>& cases);
};

void LogicReadBack::ExpectReadBackRunsTheVectors(std::string (*read)(const std::string&),
                                                 const std::vector<Changed>& cases) {
    for (const Changed& c : cases) {
        const GALTYPE type = real_jedec::TypeOfName(c.file);
        const std::string file = read(c.file);
        const std::string good = WriteAndReadBack(type, file);
        Result r = RunCommand("test", file, type, &good);
        EXPECT_EQ(r.status, 0) << c.file << r.err;
        EXPECT_EQ(r.out, c.unchanged) << c.file;

        const std::string bad = WriteAndReadBack(type, file, c.fuse);
        r = RunCommand("test", file, type, &bad);
        EXPECT_EQ(r.out, c.out) << c.file;
        EXPECT_EQ(r.status, 1) << c.file;
    }
}

TEST_F(LogicReadBack, MapReadFromTheChipRunsTheFilesVectors) {
    ExpectReadBackRunsTheVectors(OwnFile, kChangedOwn);
}

TEST_F(LogicReadBack, MapOfARealFileReadFromTheChipRunsTheFilesVectors) {
    SKIP_WITHOUT_SHARED_FIXTURES("jedec/real");
    ExpectReadBackRunsTheVectors(RealFile, kChangedReal);
}

} // namespace
