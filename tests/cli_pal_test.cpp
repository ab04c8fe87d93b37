// PAL dumps made into GAL maps, end to end. Every real dump of the shared fixtures is
// converted by morvenix-cli and held against the dump by an independent reader, MAME's jedutil
// (its equations of the dump and of our map must agree output by output), and by our own
// logic compare against the map another tool made from it; random dumps of every type go onto
// every GAL that takes them, held against jedutil the same way. Refusals and usage errors
// write nothing; write --as puts the dump's logic on the emulated chip, which reads back with
// it. The jedutil parts are skipped when it is not installed, the fixtures when absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "app/common/startup.h"
#include "asm/jedec_output.h"
#include "cli_fixture.h"
#include "device/device.h"
#include "logic/pal_convert.h"
#include "support/jedutil.h"
#include "support/shared_fixtures.h"

namespace {

using clitest::Contains;
using clitest::Result;

// jedutil takes a file only with STX, ETX and a transmission checksum that matches (some
// dumps carry a wrong one): the text is framed afresh, its bytes unchanged.
std::string Framed(const std::string& bytes) {
    const std::size_t stx = bytes.find('\x02'), etx = bytes.find('\x03', stx);
    const std::string frame = stx == std::string::npos || etx == std::string::npos
                                  ? "\x02" + bytes + "\x03"
                                  : bytes.substr(stx, etx - stx + 1);
    unsigned sum = 0;
    for (unsigned char c : frame)
        sum += c;
    char tail[8];
    std::snprintf(tail, sizeof tail, "%04X", sum & 0xFFFF);
    return frame + tail;
}

// One output as jedutil prints it: polarity, "=" or ":=", the sum and the enable, each term a
// set of (pin, inverted) with the names (i, o, rf) dropped; "OE" is the /OE pin low.
using Term = std::set<std::pair<int, bool>>;
struct Equation {
    bool low = false;
    std::string assign;
    std::set<Term> sum;
    std::string enable; // "vcc", or the terms written out
    bool operator==(const Equation&) const = default;
};

std::set<Term> Terms(const std::string& text, int oePin) {
    std::set<Term> terms;
    std::stringstream in(text);
    for (std::string product; std::getline(in, product, '+');) {
        Term term;
        std::stringstream literals(product);
        for (std::string l; std::getline(literals, l, '&');) {
            l.erase(0, l.find_first_not_of(' '));
            l.erase(l.find_last_not_of(' ') + 1);
            if (l.empty()) continue;
            if (l == "OE") {
                term.insert({oePin, true});
                continue;
            }
            const bool inverted = l[0] == '/';
            term.insert({std::atoi(l.c_str() + l.find_first_of("0123456789")), inverted});
        }
        if (!term.empty()) terms.insert(term);
    }
    return terms;
}

std::string TermsText(const std::set<Term>& terms) {
    std::string text;
    for (const Term& t : terms) {
        text += "(";
        for (const auto& [pin, inv] : t)
            text += (inv ? " /" : " ") + std::to_string(pin);
        text += " )";
    }
    return text;
}

std::map<int, Equation> Equations(const std::string& view, int oePin) {
    std::map<int, Equation> out;
    const std::size_t at = view.find("Equations:");
    if (at == std::string::npos) return out;
    std::string joined; // one line per output: "/o12 = ... o12.oe = ..."
    std::istringstream in(view.substr(at + 10));
    for (std::string line; std::getline(in, line);)
        joined += line.find_first_not_of(' ') == std::string::npos ? "\n" : " " + line;
    static const std::regex kLine(R"(^\s*(/?)[a-z]+(\d+)\s*(:?=)(.*?)[a-z]+\d+\.oe\s*=(.*)$)");
    std::istringstream blocks(joined);
    for (std::string block; std::getline(blocks, block);) {
        std::smatch m;
        if (!std::regex_match(block, m, kLine)) continue; // AR, SP and the like
        Equation e;
        e.low = m[1] == "/";
        e.assign = m[3];
        e.sum = Terms(m[4], oePin);
        const std::string oe = m[5];
        e.enable = oe.find("vcc") != std::string::npos ? "vcc" : TermsText(Terms(oe, oePin));
        out[std::stoi(m[2])] = e;
    }
    return out;
}

class PalTest : public clitest::CliTest {
  protected:
    // jedutil's equations of `file` read as `device`, or a failure.
    std::map<int, Equation> View(const std::string& file, const std::string& device, int oePin) {
        const std::string framed = File("view.jed");
        WriteFileBytes(framed, Framed(ReadFileBytes(file)));
        const std::string out = File("view.txt");
        const std::string command = jedutil_ + " -view '" + framed + "' " + device + " >'" + out +
                                    "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(out);
        return Equations(ReadFileBytes(out), oePin);
    }

    // jedutil sees the same equation at every output of the dump in the map.
    void ExpectJedutilAgrees(const std::string& dump, const logic::PalType& type,
                             const std::string& map, int galType) {
        std::string pal = type.name, gal = Is22V10Family(galType) ? "gal22v10"
                                         : type.pins == 20        ? "gal16v8"
                                                                  : "gal20v8";
        for (char& c : pal)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const int oe = logic::PalOePin(type);
        const std::map<int, Equation> a = View(dump, pal, oe), b = View(map, gal, oe);
        EXPECT_FALSE(a.empty());
        for (const auto& [pin, e] : a) {
            const auto other = b.find(pin);
            ASSERT_NE(other, b.end()) << "pin " << pin << " is no output of the map";
            EXPECT_EQ(e.low, other->second.low) << "pin " << pin;
            EXPECT_EQ(e.assign, other->second.assign) << "pin " << pin;
            EXPECT_EQ(TermsText(e.sum), TermsText(other->second.sum)) << "pin " << pin;
            EXPECT_EQ(e.enable, other->second.enable) << "pin " << pin;
        }
    }

    std::string jedutil_ = FindJedutil();
};

std::filesystem::path PalFolder() {
    return shared_fixtures::Folder() / "pal";
}

struct Listed {
    std::string dump, pal, theirs; // theirs: "" where no GAL holds the PAL
    std::string theirType;
};

std::vector<Listed> Conversions() {
    std::ifstream in(PalFolder() / "conversions.txt");
    std::vector<Listed> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Listed l;
        std::string gal, file;
        words >> l.dump >> l.pal >> gal >> file;
        if (gal != "-") {
            l.theirs = file;
            l.theirType = gal;
        }
        out.push_back(l);
    }
    return out;
}

TEST_F(PalTest, EveryRealDumpIsConvertedProvedAndHeldAgainstJedutilAndTheOtherToolsMap) {
    SKIP_WITHOUT_SHARED_FIXTURES("pal");
    const std::vector<Listed> listed = Conversions();
    ASSERT_FALSE(listed.empty());
    for (const Listed& l : listed) {
        SCOPED_TRACE(l.dump);
        const std::string dump = (PalFolder() / l.dump).string();
        const logic::PalType& type = *logic::FindPalType(l.pal);
        const std::string out = File("out.jed");
        std::filesystem::remove(out);
        if (l.theirs.empty()) {
            const Result r = Cli({"convert", "--from", l.pal, dump, "-o", out});
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(Contains(r.err, "no GAL can replace a " + l.pal)) << r.err;
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        // The default GAL, and for a 24-pin PAL the GAL22V10 the other tool chose.
        std::vector<std::string> targets{galinfo[logic::PalTargets(type).front()].name};
        if (type.pins == 24) targets.push_back("GAL22V10");
        for (const std::string& target : targets) {
            const Result r = Cli({"convert", "--from", l.pal, "--type", target, dump, "-o", out});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(Contains(r.err, "same logic as the " + l.pal + ": " +
                                            std::to_string(type.outputs) + " outputs"))
                << r.err;
            if (!jedutil_.empty())
                ExpectJedutilAgrees(dump, type, out, startup::TypeOfName(target.c_str()));
            // Our map and the dump by our own compare, both ways round.
            const Result same = Cli({"diff", "--from", l.pal, out, dump});
            EXPECT_EQ(same.status, 0) << same.out << same.err;
        }
        const Result theirs =
            Cli({"diff", "--from", l.pal, dump, (PalFolder() / l.theirs).string()});
        EXPECT_EQ(theirs.status, 0) << theirs.out << theirs.err;
        EXPECT_TRUE(Contains(theirs.out, "same logic")) << theirs.out;
    }
    if (jedutil_.empty()) GTEST_SKIP() << "jedutil (Debian package mame-tools) is not installed";
}

// A random dump: rows of nothing connected, of everything connected (never true), or a few
// literals; the polarity fuses random.
std::string RandomDump(const logic::PalType& t, unsigned seed, std::vector<char>* fuses) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0, 1);
    fuses->assign(10000, 0);
    const int array = t.sameAs22V10 ? 44 * 132 : logic::PalArrayFuses(t);
    for (int row = 0; row < array / t.columns; ++row) {
        const double kind = u(random);
        for (int c = 0; c < t.columns; ++c)
            (*fuses)[static_cast<size_t>(row * t.columns + c)] =
                kind < 0.25 ? 0 : kind < 0.35 ? 1 : u(random) > 0.08;
    }
    for (int i = array; i < t.fuses; ++i)
        (*fuses)[static_cast<size_t>(i)] = u(random) < 0.5;
    std::string text = "\x02Random dump of a " + std::string(t.name) + "*\n*QP" +
                       std::to_string(t.pins) + "*QF" + std::to_string(t.fuses) + "*\n";
    for (int i = 0; i < t.fuses; i += t.columns) {
        char head[16];
        std::snprintf(head, sizeof head, "*L%05d ", i);
        text += head;
        for (int c = i; c < i + t.columns && c < t.fuses; ++c)
            text += static_cast<char>('0' + (*fuses)[static_cast<size_t>(c)]);
        text += "\n";
    }
    return Framed(text + "*\x03");
}

TEST_F(PalTest, RandomDumpsOfEveryTypeOnEveryGalThatTakesThemAgreeWithJedutil) {
    if (jedutil_.empty()) GTEST_SKIP() << "jedutil (Debian package mame-tools) is not installed";
    for (const logic::PalType& t : logic::kPalTypes) {
        // jedutil reads a PAL20C1 as two sums of eight rows, where the PAL has one of sixteen.
        if (t.refusal || std::string(t.name) == "PAL20C1") continue;
        for (unsigned seed = 1; seed <= 3; ++seed) {
            std::vector<char> fuses;
            const std::string dump = File("dump.jed");
            WriteFileBytes(dump, RandomDump(t, seed * 1000 + static_cast<unsigned>(t.fuses), &fuses));
            for (int target : logic::PalTargets(t)) {
                SCOPED_TRACE(std::string(t.name) + " onto " + galinfo[target].name + ", seed " +
                             std::to_string(seed));
                logic::PalConversion c;
                std::string why;
                if (!logic::ConvertPal(t, fuses.data(), target, &c, &why)) {
                    // Only a C1 with more terms than a cell has, or ten outputs on eight cells.
                    EXPECT_TRUE(t.sharedRows || t.outputs > 8) << why;
                    continue;
                }
                const std::string map = File("map.jed");
                WriteFileBytes(map, assembler::JedecFile(assembler::JedecText(c.type, c.fuses)));
                ExpectJedutilAgrees(dump, t, map, target);
                EXPECT_TRUE(logic::ComparePalWithMap(t, fuses.data(), target, c.fuses.data(), "a",
                                                     "b")
                                .empty());
            }
        }
    }
}

// A PAL16R4 dump of our own: registered pins 14 to 17, pin 19 combinational with its enable.
std::string OwnDump(const std::string& qf = "*QF2048") {
    std::string text = "\x02PAL16R4 of a test\n" + qf + "*\n*F0*\n";
    text += "*L00000 11111111111111111111111111111111\n"; // pin 19 always enabled
    text += "*L00032 01111111111111111111111111111111\n"; // pin 19 = /(pin 2)
    text += "*L00512 11111111111111111111111111111101\n"; // pin 17 := /(pin 12)
    text += "*L02016 00000000000000000000000000000000*\n";
    return Framed(text + "\x03");
}

TEST_F(PalTest, RefusalsAndUsageErrorsWriteNothing) {
    const std::string dump = File("u12.jed"), out = File("u12-gal.jed");
    WriteFileBytes(dump, OwnDump());
    WriteFileBytes(File("p8.jed"), OwnDump("*QF2056"));
    WriteFileBytes(File("noqf.jed"), OwnDump("*N no count"));
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"convert", "--from", "PAL16V8", dump, "-o", out}, 2, "unknown PAL type (known: PAL10L8"},
        {{"convert", dump, "-o", out}, 2, "convert needs --from PALTYPE"},
        {{"test", "--from", "PAL16R4", dump}, 2, "--from belongs to convert, show and diff"},
        {{"--type", "GAL16V8", "check", "--as", "PAL16R4", dump}, 2, "--as belongs to write"},
        {{"convert", "--from", "PAL20X8", dump, "-o", out}, 1, "no GAL can replace a PAL20X8"},
        {{"convert", "--from", "PAL16R4", File("p8.jed"), "-o", out}, 1,
         "the dump has 2056 fuses (QF), a PAL16R4 has 2048 fuses"},
        {{"convert", "--from", "PAL16P8", File("noqf.jed"), "-o", out}, 1,
         "ends at fuse 2047; a PAL16P8 has 2056 fuses"},
        {{"convert", "--from", "PAL20L8", dump, "-o", out}, 1,
         "the dump has 2048 fuses (QF), a PAL20L8 has 2560 fuses; PAL16L8, PAL16R4"},
        {{"convert", "--from", "PAL16R4", "--type", "GAL22V10", dump, "-o", out}, 1,
         "goes onto the GAL16V8 or ATF16V8B, not the GAL22V10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        const Result r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // A PAL20L10 (ten outputs) on the eight-cell GAL20V8.
    std::string l10 = "\x02*QF1600*F1*\n*L00000 1*\n*L01599 1*\x03";
    WriteFileBytes(File("l10.jed"), Framed(l10));
    const Result small =
        Cli({"convert", "--from", "PAL20L10", "--type", "GAL20V8", File("l10.jed"), "-o", out});
    EXPECT_EQ(small.status, 1);
    EXPECT_TRUE(Contains(small.err, "the GAL20V8 is too small")) << small.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(PalTest, ConvertWritesNextToTheDumpAndShowPrintsTheDumpsEquations) {
    const std::string dump = File("u12.jed");
    WriteFileBytes(dump, OwnDump());
    const Result r = Cli({"convert", "--from", "pal16r4", dump});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "-> " + File("u12-gal16v8.jed") + " (GAL16V8 in registered mode)"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "same logic as the PAL16R4: 8 outputs")) << r.err;
    const Result show = Cli({"show", "--from", "PAL16R4", dump});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_TRUE(Contains(show.out, "PAL16R4, as the GAL16V8 that replaces it in registered mode"))
        << show.out;
    EXPECT_TRUE(Contains(show.out, "/O19 = I2")) << show.out;
    EXPECT_TRUE(Contains(show.out, "/O17.R = I12")) << show.out;
    EXPECT_TRUE(Contains(show.out, "pin 13: unused")) << show.out;
}

TEST_F(PalTest, WriteAsPutsTheDumpsLogicOnTheChipWhichReadsBackWithIt) {
    const std::string dump = File("u12.jed"), back = File("back.jed");
    WriteFileBytes(dump, OwnDump());
    const Result w = Cli(Board("ATF16V8B"), {"--yes", "write", "--as", "PAL16R4", dump});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_TRUE(Contains(w.err, "ATF16V8B in registered mode, in memory; same logic as the "
                                "PAL16R4: 8 outputs"))
        << w.err;
    EXPECT_TRUE(Contains(w.out + w.err, "Verify ok.")) << w.out << w.err;
    ASSERT_EQ(Cli(Board("ATF16V8B"), {"read", back}).status, 0);
    const Result same = Cli({"--type", "ATF16V8B", "diff", "--from", "PAL16R4", dump, back});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    EXPECT_EQ(Cli(Board("ATF16V8B"), {"verify", "--as", "PAL16R4", dump}).status, 0);
    // The same dump read as another PAL is another map: the chip does not verify against it.
    const Result other = Cli(Board("ATF16V8B"), {"verify", "--as", "PAL16R6", dump});
    EXPECT_EQ(other.status, 1) << other.err;
    // Without --as the dump is no map of the type, and the message says how to take it.
    const Result plain = Cli(Board("ATF16V8B"), {"verify", dump});
    EXPECT_EQ(plain.status, 1);
    EXPECT_TRUE(Contains(plain.err, "a PAL's dump, not a map for the ATF16V8B: give --as PALTYPE"))
        << plain.err;
    // A dump no GAL holds touches no chip.
    const Result refused = Cli(Board("ATF16V8B"), {"--yes", "write", "--as", "PAL20X8", dump});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Contains(refused.err, "no GAL can replace a PAL20X8")) << refused.err;
    // A batch converts once and writes each chip.
    SetInput(File("answers"));
    WriteFileBytes(File("answers"), "\nq\n");
    const Result batch = Cli({"--virtual", "ATF16V8B", "--chip", File("b%n.txt"), "--type",
                              "ATF16V8B", "--as", "PAL16R4", "batch", "write", dump});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_TRUE(Contains(batch.err, "batch: 1 passed, 0 failed")) << batch.err;
}

} // namespace
