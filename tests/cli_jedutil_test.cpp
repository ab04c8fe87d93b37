// The files morvenix-cli saves, checked by an independent JEDEC tool: MAME's jedutil (Debian
// package mame-tools), a JEDEC/binary converter. It insists on STX, ETX and a correct
// transmission checksum, and its binary form is its own view of the fuses. A file of our own
// or a real-world one is written to the emulated chip, read back and saved; jedutil must take
// the saved file and see the same fuses in it as in the original. Skipped when jedutil is not
// installed.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_support.h"
#include "support/jedutil.h"
#include "support/real_jedec_files.h"
#include "support/shared_fixtures.h"

namespace {

const std::string kProgram = MORVENIX_BINARY_DIR "/app/morvenix-cli";

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A command line with its output kept in `dir`; the exit status.
int Shell(const TempDir& dir, const std::vector<std::string>& argv) {
    std::string command = "HOME=" + Quoted(dir.File("home")) +
                          " XDG_CONFIG_HOME=" + Quoted(dir.File("home")) +
                          " TMPDIR=" + Quoted(dir.File(""));
    for (const std::string& a : argv)
        command += " " + Quoted(a);
    command += " </dev/null >" + Quoted(dir.File("out")) + " 2>" + Quoted(dir.File("err"));
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// jedutil's binary form: the fuse count as four big-endian bytes, then the fuses, fuse n in
// bit n mod 8 of byte n / 8.
std::vector<int> Fuses(const std::string& bin) {
    std::vector<int> fuses;
    if (bin.size() < 4) return fuses;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bin[i]); };
    const std::size_t count = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    for (std::size_t n = 0; n < count && 4 + n / 8 < bin.size(); ++n)
        fuses.push_back(byte(4 + n / 8) >> (n % 8) & 1);
    return fuses;
}

struct Case {
    const char* type;
    const char* fixture;
    std::size_t fuses; // the QF of our saved file
};

void ExpectJedutilSeesTheSameFuses(const std::string& jedutil, const std::string& folder,
                                   const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        TempDir dir;
        const std::string original = folder + "/" + c.fixture, saved = dir.File("saved.jed");
        const std::vector<std::string> board{
            kProgram, "--virtual", c.type, "--chip", dir.File("chip.txt"), "--type", c.type};
        auto with = [&](std::vector<std::string> rest) {
            std::vector<std::string> argv = board;
            argv.insert(argv.end(), rest.begin(), rest.end());
            return argv;
        };
        ASSERT_EQ(Shell(dir, with({"--yes", "write", original})), 0)
            << ReadFileBytes(dir.File("err"));
        ASSERT_EQ(Shell(dir, with({"read", saved})), 0) << ReadFileBytes(dir.File("err"));

        ASSERT_EQ(Shell(dir, {jedutil, "-convert", original, dir.File("original.bin")}), 0)
            << ReadFileBytes(dir.File("err"));
        ASSERT_EQ(Shell(dir, {jedutil, "-convert", saved, dir.File("saved.bin")}), 0)
            << "jedutil refused the saved file: " << ReadFileBytes(dir.File("err"));
        const std::vector<int> theirs = Fuses(ReadFileBytes(dir.File("original.bin")));
        const std::vector<int> ours = Fuses(ReadFileBytes(dir.File("saved.bin")));
        ASSERT_EQ(ours.size(), c.fuses);
        ASSERT_LE(theirs.size(), ours.size());
        int differ = 0, setBeyond = 0;
        for (std::size_t n = 0; n < ours.size(); ++n) {
            if (n < theirs.size())
                differ += ours[n] != theirs[n];
            else
                setBeyond += ours[n];
        }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(setBeyond, 0); // a map without UES leaves it blank (F0)

        // jedutil does check the frame: one digit of the checksum changed is refused.
        std::string damaged = ReadFileBytes(saved);
        damaged.back() = damaged.back() == '0' ? '1' : '0';
        WriteFileBytes(dir.File("damaged.jed"), damaged);
        EXPECT_NE(Shell(dir, {jedutil, "-convert", dir.File("damaged.jed"), dir.File("d.bin")}), 0);
    }
}

TEST(CliJedutilTest, JedutilTakesTheSavedFilesAndSeesTheSameFuses) {
    const std::string jedutil = FindJedutil();
    if (jedutil.empty()) GTEST_SKIP() << "jedutil (Debian package mame-tools) is not installed";
    ExpectJedutilSeesTheSameFuses(
        jedutil, real_jedec::OwnFolder().string(),
        {
            {"GAL16V8", "gal16v8-simple-gates.jed", 2194},
            {"ATF16V8B", "gal16v8-complex-tristate-crlf.jed", 2194},
            {"GAL20V8", "gal20v8-complex-eqn2jed.jed", 2706},
            {"GAL22V10", "gal22v10-decoder-vectors-crlf.jed", 5892},
            {"ATF22V10B", "gal22v10-two-frames.jed", 5892},
            {"ATF22V10C", "gal22v10-no-ues-p22v10.jed", 5892}, // QF5828: no UES
        });
}

TEST(CliJedutilTest, JedutilTakesTheFilesSavedFromRealOnesAndSeesTheSameFuses) {
    SKIP_WITHOUT_SHARED_FIXTURES("jedec/real");
    const std::string jedutil = FindJedutil();
    if (jedutil.empty()) GTEST_SKIP() << "jedutil (Debian package mame-tools) is not installed";
    ExpectJedutilSeesTheSameFuses(
        jedutil, real_jedec::Folder().string(),
        {
            {"GAL16V8", "gal16v8-gatter-galasm20.jed", 2194},
            {"ATF16V8B", "gal16v8-atari-sxegs-cart-cupl.jed", 2194},
            {"GAL20V8", "gal20v8-mame-registered-mode-cupl.jed", 2706},
            {"GAL22V10", "gal22v10-6502-decoder-galasm-crlf.jed", 5892},
            {"ATF22V10B", "gal22v10-74f269-counter-cupl.jed", 5892},
            {"ATF22V10C", "atf22v10c-jj65c02-decoder-cupl-p22v10.jed", 5892}, // QF5828: no UES
        });
}

} // namespace
