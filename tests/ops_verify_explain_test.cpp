// The classes of a failed verify, each from the read-back a board fault leaves: the chip's
// rows and bits as the fault would have them, built from one map with every row different.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/globals.h"
#include "ops/verify_explain.h"

namespace {

using Map = std::vector<char>;

// A GAL16V8 map whose array rows all differ and that programs about half its cells.
Map Design() {
    const GALINFO& g = galinfo[GAL16V8];
    Map map(static_cast<size_t>(g.fuses), 1);
    for (int f = 0; f < g.fuses; ++f)
        map[static_cast<size_t>(f)] = static_cast<char>(((f * 7) / 3 + f / 11) % 2);
    return map;
}

int FuseOf(int row, int bit) {
    return row + bit * galinfo[GAL16V8].rows;
}

struct Case {
    const char* name;
    std::function<void(const Map& file, Map& chip)> fault;
    VerifyPattern want;
    bool withPrevious = false;
};

TEST(VerifyExplainTest, EachFaultPatternIsNamed) {
    const GALINFO& g = galinfo[GAL16V8];
    const int uesEnd = g.uesfuse + 8 * g.uesbytes;
    const Case cases[] = {
        {"the maps agree", [](const Map&, Map&) {}, kPatternNone},
        {"VPP missing: all erased", [](const Map&, Map& c) { std::fill(c.begin(), c.end(), 1); },
         kPatternNothingProgrammed},
        {"SDOUT stuck low", [](const Map&, Map& c) { std::fill(c.begin(), c.end(), 0); },
         kPatternAllZero},
        {"every row reads row 0",
         [&](const Map& f, Map& c) {
             for (int r = 0; r < g.rows; ++r)
                 for (int b = 0; b < g.bits; ++b)
                     c[static_cast<size_t>(FuseOf(r, b))] = f[static_cast<size_t>(FuseOf(0, b))];
         },
         kPatternRowsAlike},
        {"row line 2 stuck",
         [&](const Map& f, Map& c) {
             for (int r = 0; r < g.rows; ++r)
                 for (int b = 0; b < g.bits; ++b)
                     c[static_cast<size_t>(FuseOf(r, b))] =
                         f[static_cast<size_t>(FuseOf(r | 4, b))];
         },
         kPatternRowLine},
        {"bit 5 of every row inverted",
         [&](const Map&, Map& c) {
             for (int r = 0; r < g.rows; ++r)
                 c[static_cast<size_t>(FuseOf(r, 5))] ^= 1;
         },
         kPatternBitPosition},
        {"UES only", [&](const Map&, Map& c) { c[static_cast<size_t>(g.uesfuse + 3)] ^= 1; },
         kPatternUesOnly},
        {"configuration only", [&](const Map&, Map& c) { c[static_cast<size_t>(uesEnd + 1)] ^= 1; },
         kPatternConfigOnly},
        {"three programmed cells left erased",
         [&](const Map& f, Map& c) {
             int left = 3;
             for (size_t i = 0; i < f.size() && left; i += 97)
                 if (!f[i]) c[i] = 1, --left;
         },
         kPatternScattered},
        {"the same cells as before",
         [&](const Map& f, Map& c) {
             for (size_t i = 0; i < f.size(); i += 331)
                 if (!f[i]) c[i] = 1;
         },
         kPatternSameCells, true},
        {"cells flipped both ways",
         [&](const Map&, Map& c) {
             for (size_t i = 0; i < c.size(); i += 5)
                 c[i] ^= 1;
         },
         kPatternUnclear},
    };
    const Map file = Design();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Map chip = file;
        test.fault(file, chip);
        EXPECT_EQ(ClassifyVerifyFailure(GAL16V8, file.data(), chip.data(),
                                        test.withPrevious ? chip.data() : nullptr),
                  test.want)
            << test.name;
    }
}

// A row line explains the read-back at every attempt: the same cells failing again is the
// line's doing, not the chip's, and the line found is named.
TEST(VerifyExplainTest, ALineOfTheBoardComesBeforeTheSameCells) {
    const GALINFO& g = galinfo[GAL16V8];
    const Map file = Design();
    Map chip = file;
    for (int r = 0; r < g.rows; ++r)
        for (int b = 0; b < g.bits; ++b)
            chip[static_cast<size_t>(FuseOf(r, b))] = file[static_cast<size_t>(FuseOf(r | 5, b))];
    EXPECT_EQ(ClassifyVerifyFailure(GAL16V8, file.data(), chip.data(), chip.data()),
              kPatternRowLine);
    char text[512];
    ExplainVerifyPattern(kPatternRowLine, text, sizeof text);
    EXPECT_NE(std::strstr(text, "the row lines ROW0 and ROW2 stuck"), nullptr) << text;

    // Most programmed cells left erased is still the pulse's doing.
    Map weak = file;
    for (size_t i = 0; i < weak.size(); ++i)
        if (!file[i] && i % 4 != 0) weak[i] = 1;
    EXPECT_EQ(ClassifyVerifyFailure(GAL16V8, file.data(), weak.data(), nullptr), kPatternScattered);

    // A verify of the next chip is not held against the chip before it.
    NoteWriteAttempt();
    EXPECT_EQ(ClassifyVerifyAttempt(GAL16V8, file.data(), weak.data()), kPatternScattered);
    NoteWriteAttempt();
    EXPECT_EQ(ClassifyVerifyAttempt(GAL16V8, file.data(), weak.data()), kPatternSameCells);
    ForgetFailedVerify();
    NoteWriteAttempt();
    EXPECT_EQ(ClassifyVerifyAttempt(GAL16V8, file.data(), weak.data()), kPatternScattered);
}

TEST(VerifyExplainTest, ScatteredCellsNameTheVoltageTheSignatureAsksFor) {
    vpp = 66; // 16.50 V
    char text[512];
    ExplainVerifyPattern(kPatternScattered, text, sizeof text);
    EXPECT_NE(std::strstr(text, "16.50 V"), nullptr) << text;
    ExplainVerifyPattern(kPatternRowLine, text, sizeof text);
    EXPECT_NE(std::strstr(text, "row line"), nullptr) << text;
}

// The scattered cells' line sends the person to a section on setting VPP: the help page has it
// as a heading of its contents, and the manual page as a section.
TEST(VerifyExplainTest, TheSectionTheVppLinePointsToExists) {
    char text[512];
    ExplainVerifyPattern(kPatternScattered, text, sizeof text);
    const std::string line = text;
    const size_t open = line.find("see \""), close = line.find('"', open + 5);
    ASSERT_NE(close, std::string::npos) << line;
    const std::string section = line.substr(open + 5, close - open - 5);
    EXPECT_EQ(section, "Setting VPP");
    EXPECT_NE(line.find("in the help, or in man morvenix-cli"), std::string::npos) << line;
    const auto read = [](const char* path) {
        std::ifstream in(std::string(MORVENIX_SOURCE_DIR) + path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string page = read("/ui/morvenix.htm"), manual = read("/man/morvenix-cli.1");
    EXPECT_NE(page.find("<h2 id=\"vpp\">" + section + "</h2>"), std::string::npos);
    EXPECT_NE(page.find("<li><a href=\"#vpp\">" + section + "</a></li>"), std::string::npos);
    std::string upper = section;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(manual.find(".SH " + upper + "\n"), std::string::npos);
}

} // namespace
