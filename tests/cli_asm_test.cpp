// build, diff and test of a source as a user runs them: the file written whole beside the
// source or where -o says, a bad source told with file, line, column and caret and nothing
// written, diff's verdict in its exit status, and a source's map tested with another file's
// vectors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/cli_runner.h"
#include "support/engine_support.h"

namespace {

const std::string kPld = MORVENIX_SOURCE_DIR "/tests/fixtures/pld/";
const std::string kCounterVectors =
    MORVENIX_SOURCE_DIR "/tests/fixtures/logic/gal22v10-counter-vectors.jed";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(CliAsm, BuildWritesTheJedecFileBesideTheSource) {
    CliSandbox box;
    const std::string source = box.File("decoder.pld");
    WriteFileBytes(source, ReadFileBytes(kPld + "gal16v8-decoder.pld"));
    CliRun r = box.Run({"build", source});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "build: " + source + " -> " + box.File("decoder.jed") +
                                    " (GAL16V8 in simple mode)"));
    const std::string jed = ReadFileBytes(box.File("decoder.jed"));
    EXPECT_EQ(jed.rfind("\x02JEDEC file for GAL16V8", 0), 0u);
    // The file checks, and means what the source says.
    r = box.Run({"--type", "GAL16V8", "check", box.File("decoder.jed")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    r = box.Run({"diff", source, box.File("decoder.jed")});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "the fuse maps are the same\nsame logic\n"));

    r = box.Run({"--type", "ATF22V10C", "build", kPld + "gal22v10-ex22.pld", "-o",
                 box.File("ex22.jed")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(ReadFileBytes(box.File("ex22.jed")), "JEDEC file for ATF22V10C"));
}

TEST(CliAsm, ABadSourceIsToldWithItsPlaceAndNothingIsWritten) {
    CliSandbox box;
    const std::string source = box.File("bad.pld");
    WriteFileBytes(source, "GAL16V8\nBAD\nA B C D E F G H I GND\nJ K L M N O P Q R VCC\n"
                      "R = A *\tFOO\nDESCRIPTION\n");
    WriteFileBytes(box.File("bad.jed"), "old");
    const CliRun r = box.Run({"build", source});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, source + ":5:9: unknown pin name FOO\n  R = A *\tFOO\n         \t^\n");
    EXPECT_EQ(ReadFileBytes(box.File("bad.jed")), "old");
    // --type of another fuse layout is the source's fault too.
    const CliRun t = box.Run({"--type", "GAL20V8", "build", kPld + "gal16v8-decoder.pld",
                              "-o", box.File("x.jed")});
    EXPECT_EQ(t.status, 2);
    EXPECT_TRUE(Contains(t.err, "the GAL20V8 has another fuse map"));
    EXPECT_FALSE(std::filesystem::exists(box.File("x.jed")));
}

// build never writes onto its own source, and replaces an existing OUT only when told, as
// read asks; a directory named as a source is told as one.
TEST(CliAsm, BuildAsksBeforeItReplacesAFileAndNeverOverwritesItsSource) {
    CliSandbox box;
    const std::string source = box.File("decoder.pld");
    const std::string text = ReadFileBytes(kPld + "gal16v8-decoder.pld");
    WriteFileBytes(source, text);
    CliRun r = box.Run({"--yes", "build", source, "-o", source});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "is the source itself")) << r.err;
    EXPECT_EQ(ReadFileBytes(source), text);

    const std::string out = box.File("decoder.jed");
    WriteFileBytes(out, "old");
    r = box.Run({"build", source}); // no terminal to ask
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, out + " already exists. Do you want to replace it?")) << r.err;
    EXPECT_EQ(ReadFileBytes(out), "old");
    r = box.Run({"--no", "build", source});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, out + " is kept as it was: nothing was written")) << r.err;
    EXPECT_EQ(ReadFileBytes(out), "old");
    r = box.Run({"--yes", "build", source});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(out).rfind("\x02JEDEC file for GAL16V8", 0), 0u);

    std::filesystem::create_directory(box.File("dir.pld"));
    r = box.Run({"build", box.File("dir.pld")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, "dir.pld is a directory, not an equation source")) << r.err;
}

// A source of megabytes of comments is assembled; one past the limit is refused with status 2
// at the byte where it passes it.
TEST(CliAsm, ALargeSourceIsAssembledAndOnePastTheLimitGetsAPosition) {
    CliSandbox box;
    const std::string text = ReadFileBytes(kPld + "gal16v8-decoder.pld");
    std::string comments;
    while (comments.size() < (2u << 20))
        comments += "; a comment line of the kind a long source holds, again and again\n";
    WriteFileBytes(box.File("large.pld"), text + comments); // free text after DESCRIPTION
    CliRun r = box.Run({"build", box.File("large.pld"), "-o", "-"});
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 400);
    EXPECT_TRUE(Contains(r.out, "JEDEC file for GAL16V8"));

    const std::string line(79, ';');
    std::string huge;
    huge.reserve((16u << 20) + 100);
    while (huge.size() <= (16u << 20))
        huge += line + "\n";
    WriteFileBytes(box.File("huge.pld"), huge);
    r = box.Run({"build", box.File("huge.pld"), "-o", "-"});
    EXPECT_EQ(r.status, 2);
    const int lineNumber = (16 << 20) / 80 + 1, column = (16 << 20) % 80 + 1;
    EXPECT_TRUE(Contains(r.err, box.File("huge.pld") + ":" + std::to_string(lineNumber) + ":" +
                                    std::to_string(column) +
                                    ": the source goes on past 16777216 bytes"))
        << r.err.substr(0, 400);
    EXPECT_LT(r.err.size(), 1000u);
    EXPECT_EQ(r.out, "");
}

TEST(CliAsm, DiffTellsTheLogicThatDiffersAndTheFuses) {
    CliSandbox box;
    const std::string header = "GAL16V8\nD\nA B C D E F G H I GND\nJ K L M N O P Q R VCC\n";
    WriteFileBytes(box.File("a.pld"), header + "R = A * B + C\nQ = D\nDESCRIPTION\n");
    WriteFileBytes(box.File("b.pld"), header + "R = C + B * A\nQ = D\nDESCRIPTION\n");
    WriteFileBytes(box.File("c.pld"), header + "R = A * B + /C\nQ = D\nDESCRIPTION\n");
    CliRun r = box.Run({"diff", box.File("a.pld"), box.File("b.pld")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "6 fuses differ: array 6, UES 0, configuration 0\nsame logic\n"))
        << r.out;
    r = box.Run({"diff", box.File("a.pld"), box.File("c.pld")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("pin 19: the function differs: with pin 1 low, pin 2 low, pin 3 low "
                          "the pin is low in " +
                              box.File("a.pld") + ", high in " + box.File("c.pld") + "\n",
                          0),
              0u)
        << r.out;
    EXPECT_TRUE(Contains(r.out, "\ndifferent logic\n"));
    r = box.Run({"diff", box.File("a.pld"), kCounterVectors});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.out, "is a GAL16V8 map and"));
}

TEST(CliAsm, TestRunsAnotherFilesVectorsAgainstTheSource) {
    CliSandbox box;
    const std::string counter = kPld + "gal22v10-counter.pld";
    CliRun r = box.Run({"test", counter, "--vectors", kCounterVectors});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "11/11 vectors pass\n");
    r = box.Run({"test", counter});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, counter + ": the file has no test vectors"));
    r = box.Run({"test", counter, "--vectors", kCounterVectors, "--map", counter});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "--map and --vectors exclude each other"));
    r = box.Run({"show", counter, "-o", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Contains(r.err, "--output belongs to build, not to show"));
}

} // namespace
