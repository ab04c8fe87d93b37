// Pins named as the source names them: show and test of a .pld, and of the map build makes
// from it (through the notes build writes), name the pins and fold the active-low
// declarations; build warns about pins named NC that the map drives; a map with the notes
// loads and programs as any other.
#include <gtest/gtest.h>

#include "cli_fixture.h"

namespace {

using namespace clitest;

const std::string kPld = MORVENIX_SOURCE_DIR "/tests/fixtures/pld/";

TEST(CliPinNames, ShowAndTestOfASourceOrItsMapNameThePins) {
    CliSandbox box;
    const std::string source = kPld + "gal16v8-decoder.pld", built = box.File("decoder.jed");
    const CliRun shown = box.Run({"show", source});
    EXPECT_EQ(shown.status, 0) << shown.err;
    for (const char* line :
         {"pin 12 (/RAMCS): combinational output, active low, 2 of 8 terms",
          "\n  RAMCS = A15 * MREQ + A14 * /A15 * MREQ\n", "\n  ROMCS = /A14 * /A15 * MREQ\n",
          "\n  IOSEL = IORQ * RD + IORQ * WR\n", "\n  /BUSY = ROMCS + RAMCS + IOSEL\n",
          "\npin 15: combinational output", "\n  /O15 = 0\n"})
        EXPECT_TRUE(Contains(shown.out, line)) << line << "\n" << shown.out;

    // build: the notes in the file, a warning for each NC pin the simple mode drives.
    const CliRun build = box.Run({"build", source, "-o", built});
    EXPECT_EQ(build.status, 0) << build.err;
    EXPECT_TRUE(Contains(ReadFileBytes(built), "N PIN 4 /MREQ*")) << ReadFileBytes(built);
    EXPECT_TRUE(Contains(build.err, "morvenix-cli: build: warning: pin 15 is NC, but the GAL16V8 "
                                    "in simple mode drives it"))
        << build.err;
    EXPECT_TRUE(Contains(build.err, "warning: pin 16 is NC")) << build.err;
    EXPECT_FALSE(Contains(build.err, "pin 8 is NC")) << build.err; // an input
    EXPECT_EQ(box.Run({"show", built}).out, shown.out);

    // A vector that fails names its pin.
    const std::string vectors = box.File("vectors.jed");
    WriteFileBytes(vectors, "vectors for the decoder\r\n*QP20*QF2194*F0*\r\n"
                            "V0001 0000100XXNXHHLXXXXXN*\r\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"test", source, "--vectors", vectors},
          std::vector<std::string>{"--type", "GAL16V8", "test", vectors, "--map", built}}) {
        const CliRun r = box.Run(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "vector 1, pin 13 (/ROMCS): expected H, got L\n0/1 vectors pass\n");
    }

    // The notes are comments: the map checks, programs and verifies as without them.
    EXPECT_EQ(box.Run({"--type", "GAL16V8", "check", built}).status, 0);
    const CliRun write = box.Run({"--virtual", "GAL16V8", "--chip", box.File("chip.txt"), "--type",
                                  "GAL16V8", "--yes", "write", built});
    EXPECT_EQ(write.status, 0) << write.err;
}

// A map without notes keeps its pin numbers; a tristate 20V8 leaves its NC pins undriven.
TEST(CliPinNames, WithoutNamesThePinsKeepTheirNumbers) {
    CliSandbox box;
    const CliRun build =
        box.Run({"build", kPld + "gal20v8-tristate.pld", "-o", box.File("tri.jed")});
    EXPECT_EQ(build.status, 0) << build.err;
    EXPECT_FALSE(Contains(build.err, "warning")) << build.err;
    const CliRun shown = box.Run({"show", kOwn + "gal16v8-simple-gates.jed"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(Contains(shown.out, "\npin 19: ")) << shown.out;
    EXPECT_FALSE(Contains(shown.out, "(")) << shown.out;
}

} // namespace
