// A PAL's dump that gives no QF, as real dumps are often written, is no GAL map: written as
// one it would leave the GAL's mode fuses 0 (a 16V8 in no defined mode). check and write
// refuse it, naming --as PALTYPE and convert, and write --as still takes it; a GAL map without
// QF, which reaches its mode fuses, loads as before. The real dumps and GAL files are read from
// the shared fixtures and skipped when absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli_fixture.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_fields.h"
#include "jedec/map_reader.h"
#include "logic/pal_types.h"
#include "support/shared_fixtures.h"

namespace {

using clitest::Contains;
using clitest::Result;

// A PAL16R4 dump of our own without QF: pin 19 = /(pin 2), always enabled; pin 17 registered.
std::string OwnDump(const std::string& more = "") {
    return "PAL16R4 read by a universal programmer*\n" + more +
           "L00000 11111111111111111111111111111111*\n"
           "L00032 01111111111111111111111111111111*\n"
           "L00512 11111111111111111111111111111101*\n"
           "L02016 00000000000000000000000000000000*\n";
}

class PalDumpWithoutQFTest : public clitest::CliTest {
  protected:
    // check and write of `file` for `type` are refused, with the hint, and program nothing.
    void ExpectRefused(const std::string& file, const std::string& type) {
        SCOPED_TRACE(file + " as " + type);
        const Result check = Cli({"--type", type, "check", file});
        EXPECT_EQ(check.status, 1) << check.out << check.err;
        EXPECT_TRUE(Contains(check.err, "gives no fuse count (QF)")) << check.err;
        EXPECT_TRUE(Contains(check.err, "not a map for the " + type +
                                            ": give --as PALTYPE to convert it (see convert)"))
            << check.err;
        std::filesystem::remove(Chip()); // a blank chip of the type
        const Result write = Cli(Board(type), {"--yes", "write", file});
        EXPECT_EQ(write.status, 1) << write.err;
        EXPECT_TRUE(Contains(write.err, "give --as PALTYPE")) << write.err;
        // Said once, in morvenix-cli's words.
        EXPECT_EQ(std::count(write.err.begin(), write.err.end(), '\n'), 1) << write.err;
        EXPECT_FALSE(Contains(write.out + write.err, "Write GAL")) << write.out << write.err;
    }
};

TEST_F(PalDumpWithoutQFTest, RealDumpsWithoutQFAreRefusedForCheckAndWrite) {
    SKIP_WITHOUT_SHARED_FIXTURES("pal");
    const std::filesystem::path folder = shared_fixtures::Folder() / "pal";
    std::ifstream in(folder / "conversions.txt");
    int refused = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string dump, pal;
        words >> dump >> pal;
        const std::string text = ReadFileBytes((folder / dump).string());
        if (Contains(text, "QF")) continue; // told by its count already
        const logic::PalType& type = *logic::FindPalType(pal);
        for (const char* gal : type.pins == 20 ? std::vector<const char*>{"GAL16V8", "ATF16V8B"}
                                               : std::vector<const char*>{"GAL20V8", "GAL22V10"})
            ExpectRefused((folder / dump).string(), gal);
        ++refused;
    }
    EXPECT_GE(refused, 8);
}

TEST_F(PalDumpWithoutQFTest, AnOwnDumpIsRefusedAndWriteAsStillTakesIt) {
    const std::string dump = File("u12.jed");
    WriteFileBytes(dump, OwnDump());
    ExpectRefused(dump, "GAL16V8");
    ExpectRefused(dump, "GAL22V10");
    // A P type's dump reaches the 16V8's XOR fuses, but not its mode.
    WriteFileBytes(File("p8.jed"), OwnDump("L02048 10101010*\n"));
    ExpectRefused(File("p8.jed"), "GAL16V8");
    const Result w = Cli(Board("GAL16V8"), {"--yes", "write", "--as", "PAL16R4", dump});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_TRUE(Contains(w.err, "same logic as the PAL16R4")) << w.err;
}

// The reader alone, for the type named: true when it takes the text as a map.
bool Loads(const std::string& text, int type, MapRefusal* refusal = nullptr) {
    MapReport report;
    ReadMapText(text.c_str(), type, &report);
    if (refusal) *refusal = report.refusal;
    return report.refusal == kMapAccepted;
}

TEST_F(PalDumpWithoutQFTest, GalMapsWithoutQFStillLoad) {
    // Maps of our own: a 16V8 whose L fields reach SYN and AC0; a 22V10 that sets S0 and S1; a
    // dump's fuses under F1, which sets the mode fuses too; a 16V8 map short of a PAL's count.
    const struct {
        const char* what;
        std::string text;
        int type;
    } maps[] = {
        {"16V8 to AC0", OwnDump() + "L02192 10*\n", GAL16V8},
        {"16V8 to AC1", OwnDump() + "L02120 11111111*\n", GAL16V8},
        {"22V10 S0/S1", OwnDump() + "L05808 11111111111111111111*\n", GAL22V10},
        {"F1", OwnDump("F1*\n"), GAL16V8},
        {"short", "a few fuses*L00000 1111*\n", GAL16V8},
    };
    for (const auto& m : maps) {
        MapRefusal refusal;
        EXPECT_TRUE(Loads(m.text, m.type, &refusal)) << m.what << ": refusal " << refusal;
    }
    WriteFileBytes(File("gal.jed"), maps[0].text);
    const Result check = Cli({"--type", "GAL16V8", "check", File("gal.jed")});
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    // Every real GAL file and our own with its QF taken out.
    SKIP_WITHOUT_SHARED_FIXTURES("jedec/real");
    int files = 0;
    for (const auto& folder : {real_jedec::Folder(), real_jedec::OwnFolder()})
        for (const std::filesystem::path& path : real_jedec::Files(folder)) {
            const GALTYPE type = real_jedec::TypeOfName(path.filename().string());
            const std::string bytes = ReadFileBytes(path.string());
            const std::string text(JEDECTextOfFile(bytes));
            MapRefusal as, without;
            if (type == UNKNOWN || !Loads(text, type, &as)) continue; // refused as it is
            const std::string stripped =
                std::regex_replace(text, std::regex(R"((\*\s*)QF\s*\d+\s*\*)"), "$1");
            ASSERT_NE(stripped, text) << path;
            EXPECT_TRUE(Loads(stripped, type, &without)) << path << ": refusal " << without;
            ++files;
        }
    EXPECT_GE(files, 30);
}

} // namespace
