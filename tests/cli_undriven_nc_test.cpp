// build --undriven-nc, or Yes to build's question, leaves the pins a source names NC undriven:
// a 16V8 in simple mode drives its centre pins, so the map goes into complex mode with their
// enable terms never true; in registered mode an unused macrocell becomes an output never
// enabled. Our own logic compare finds every other pin's logic unchanged. Where nobody can
// answer the question (a script), the map is written as before, with the warnings. A source
// that complex mode cannot hold is not offered it, and refused with the option, saying why.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli_fixture.h"
#include "logic/compare.h"
#include "logic/jedec_text.h"
#include "logic/model.h"
#include "logic/pin_logic.h"

namespace {

using namespace clitest;

// Pins 11, 14, 15 and 16 unconnected; nothing reads pin 12 or 19, so complex mode holds it
// (pin 11 is an input in both modes, so only 14 to 16 are driven).
const char kSource[] = "GAL16V8\nUNDRIVE\n"
                       "A B C D E F G H I GND\n"
                       "NC Y1 Y2 NC NC NC Y3 Y4 Y5 VCC\n"
                       "Y1 = A * B\nY2 = A + /C\nY3 = /D\nY4 = E * F + G * /Y2\nY5 = H * I\n"
                       "DESCRIPTION\n";

logic::Model ModelOf(const std::string& file) {
    std::vector<char> fuses;
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_TRUE(logic::ReadFuseMap(ReadFileBytes(file), &fuses, &error, &warnings, GAL16V8))
        << error;
    logic::Model model;
    EXPECT_TRUE(logic::BuildModel(GAL16V8, fuses.data(), &model));
    return model;
}

// A registered design: its unused macrocells would be registered outputs enabled by /OE.
const char kRegistered[] = "GAL16V8\nREG\nCLK A B C D E F G H GND\n"
                           "/OE Q0 NC NC NC NC NC NC Y VCC\nQ0.R = A\nY = B\nDESCRIPTION\n";

TEST(CliUndrivenNC, TheNCPinsAreLeftUndrivenAndTheNamedPinsKeepTheirLogic) {
    const struct {
        const char* source;
        std::vector<int> nc; // the pins the mode drives
        logic::Mode mode;    // with them undriven
        const char* says;
    } cases[] = {
        {kSource, {14, 15, 16}, logic::Mode::Complex,
         "(GAL16V8 in complex mode, because pins 15 and 16 (NC) are to be left undriven, and "
         "simple mode drives them)"},
        {kRegistered, {13, 14, 15, 16, 17, 18}, logic::Mode::Registered,
         "(GAL16V8 in registered mode, because Q0.R (line 5) is a registered output)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        CliSandbox box;
        const std::string source = box.File("undrive.pld");
        WriteFileBytes(source, c.source);
        const std::string plain = box.File("plain.jed"), undriven = box.File("undriven.jed"),
                          asked = box.File("asked.jed");
        const CliRun kept = box.Run({"--no", "build", source, "-o", plain});
        ASSERT_EQ(kept.status, 0) << kept.err;
        EXPECT_TRUE(Contains(kept.err, "pin " + std::to_string(c.nc.back()) + " is NC, but the "
                                       "GAL16V8 in "))
            << kept.err;
        const CliRun left = box.Run({"build", "--undriven-nc", source, "-o", undriven});
        ASSERT_EQ(left.status, 0) << left.err;
        EXPECT_TRUE(Contains(left.err, "build: the NC pins are left undriven")) << left.err;
        EXPECT_TRUE(Contains(left.err, c.says)) << left.err;
        EXPECT_FALSE(Contains(left.err, "warning")) << left.err;
        // --yes answers the question as the option does: the same file but for the header's
        // time and the transmission checksum that sums it.
        ASSERT_EQ(box.Run({"--yes", "build", source, "-o", asked}).status, 0);
        const auto fields = [](const std::string& file) {
            const size_t begin = file.find("\r\n"), end = file.rfind('\x03');
            return begin == std::string::npos || end == std::string::npos || end < begin
                       ? file
                       : file.substr(begin, end - begin);
        };
        EXPECT_EQ(fields(ReadFileBytes(asked)), fields(ReadFileBytes(undriven)));

        const logic::Model a = ModelOf(plain), b = ModelOf(undriven);
        EXPECT_EQ(b.mode, c.mode);
        const auto isNC = [&](int pin) {
            return std::find(c.nc.begin(), c.nc.end(), pin) != c.nc.end();
        };
        const std::vector<logic::LogicDifference> differences =
            logic::CompareLogic(a, b, "plain", "undriven");
        EXPECT_FALSE(differences.empty());
        for (const logic::LogicDifference& d : differences)
            EXPECT_TRUE(isNC(d.pin)) << d.pin << ": " << d.text;
        for (const logic::OutputLogic& out : logic::OutputsOf(b)) {
            if (isNC(out.pin)) {
                EXPECT_EQ(out.role, logic::PinRole::NotDriven) << "pin " << out.pin;
            }
        }
    }
}

TEST(CliUndrivenNC, WithoutAnAnswerTheMapIsAsBeforeAndASourceComplexModeCannotHoldIsRefused) {
    CliSandbox box;
    const std::string source = box.File("undrive.pld"), out = box.File("out.jed");
    WriteFileBytes(source, kSource);
    // A script: no option, no terminal. The question is not put; the map drives the NC pins.
    const CliRun unanswered = box.Run({"build", source, "-o", out});
    EXPECT_EQ(unanswered.status, 0) << unanswered.err;
    EXPECT_TRUE(Contains(unanswered.err, "pin 15 is NC")) << unanswered.err;
    EXPECT_TRUE(Contains(unanswered.err, "give --undriven-nc to leave them undriven"))
        << unanswered.err;
    EXPECT_FALSE(Contains(unanswered.err, "Leave the NC pins undriven?")) << unanswered.err;
    ASSERT_EQ(box.Run({"--no", "build", source, "-o", box.File("no.jed")}).status, 0);
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(box.File("no.jed")));
    // The decoder reads pin 12, which complex mode cannot: nothing is written.
    const std::string decoder = box.File("decoder.jed");
    const CliRun refused = box.Run({"build", "--undriven-nc",
                                    MORVENIX_SOURCE_DIR "/tests/fixtures/pld/gal16v8-decoder.pld",
                                    "-o", decoder});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(Contains(refused.err, "cannot be read in complex mode")) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "are to be left undriven, and simple mode drives them"))
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(decoder));
    // Without the option it is not offered: --yes (to replace OUT, say) builds it as before.
    const CliRun offered = box.Run({"--yes", "build",
                                    MORVENIX_SOURCE_DIR "/tests/fixtures/pld/gal16v8-decoder.pld",
                                    "-o", decoder});
    EXPECT_EQ(offered.status, 0) << offered.err;
    EXPECT_TRUE(Contains(offered.err, "build: the NC pins cannot be left undriven: pin 12 (RAMCS) "
                                      "cannot be read in complex mode"))
        << offered.err;
    EXPECT_FALSE(Contains(offered.err, "Leave the NC pins undriven?")) << offered.err;
    EXPECT_EQ(box.Run({"--type", "GAL16V8", "check", "--undriven-nc", source}).status, 2);
}

} // namespace
