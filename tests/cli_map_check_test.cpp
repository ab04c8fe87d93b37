// morvenix-cli's face of the one map reader: the same bad and odd files as the window suite,
// through check, show and write as a user runs them, and the file read once: it is opened one
// time however long the command runs, so replacing it meanwhile changes nothing.
#include <sys/inotify.h>
#include <poll.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "cli_fixture.h"
#include "tests/support/odd_maps.h"

namespace {

using namespace clitest;

TEST_F(CliTest, EachOddFileIsJudgedAsTheWindowJudgesIt) {
    for (const odd_maps::OddMap& c : odd_maps::Cases()) {
        SCOPED_TRACE(c.name);
        const auto board = Board(galinfo[c.type].name);
        std::filesystem::remove(Chip());
        ASSERT_EQ(Cli(board, {"read-pes"}).status, 0);
        const std::string blank = ReadFileBytes(Chip());
        const std::string file = File("odd.jed");
        WriteFileBytes(file, c.file);
        const bool accepted = c.refusal == kMapAccepted;
        for (const char* command : {"check", "show", "write"}) {
            SCOPED_TRACE(command);
            const Result r = Cli(board, {"--yes", command, file});
            EXPECT_EQ(r.status, accepted ? 0 : 1) << r.err;
            EXPECT_TRUE(Contains(r.err, c.cliSays)) << r.err;
            EXPECT_EQ(Contains(r.out + r.err, ": warning: "), c.warns) << r.out << r.err;
            if (!accepted) {
                EXPECT_EQ(ReadFileBytes(Chip()), blank) << "a refused map was written";
            }
        }
        EXPECT_EQ(ReadFileBytes(Chip()) != blank, accepted);
        EXPECT_EQ(Cli(board, {"--strict", "check", file}).status, accepted && !c.warns ? 0 : 1);
    }
}

// The places of errors and the fuse count's digits are told as they stand in the file: a file
// whose lines end at CR alone, a QF too large for any map.
TEST_F(CliTest, CheckPlacesAndQuotesWhatItRefusesAsTheFileHasIt) {
    const std::string file = File("t.jed");
    WriteFileBytes(file, "T*\rQF2194*\rF0*\rL0000 01x1*\r");
    Result r = Cli({"--type", "GAL16V8", "check", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, file + ":4:9: Error in JEDEC\n  L0000 01x1*\n          ^\n");
    WriteFileBytes(file, "T*\r\nQF4294969490*\r\nF0*\r\n");
    r = Cli({"--type", "GAL16V8", "check", file});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Contains(r.err, file + " is a map of 4294969490 fuses (QF4294969490)")) << r.err;
}

// test programs nothing: a checksum that does not match its fuses is a warning and the
// vectors still run.
TEST_F(CliTest, TestRunsTheVectorsOfAMapWhoseChecksumDoesNotMatch) {
    std::string pins = "P";
    for (int pin = 1; pin <= 20; ++pin)
        pins += " " + std::to_string(pin);
    const std::string file = File("t.jed");
    WriteFileBytes(file, "T*\r\nQF2194*\r\nF0*\r\nC0002*\r\n" + pins +
                             "*\r\nV0001 0000000000000000000N*\r\n");
    const Result r = Cli({"--type", "GAL16V8", "test", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1/1 vectors pass\n");
    EXPECT_TRUE(Contains(r.err, "warning: the fuse checksum given is 0002 but the fuses sum to "
                                "0000"))
        << r.err;
}

// The input is opened once, by Load JEDEC. A watch on its directory counts the opens; the
// moment the first one is closed the file is replaced by another map, and what the chip holds
// afterwards is still the map that was checked.
TEST_F(CliTest, WriteOpensItsFileOnceAndWritesTheMapItChecked) {
    const auto board = Board("GAL16V8");
    const std::string checked = "T*\r\nQF2194*\r\nF0*\r\nL0000 1111*\r\n";
    const std::string other = "T*\r\nQF2194*\r\nF0*\r\nL0004 1111*\r\n";
    WriteFileBytes(File("checked.jed"), checked);
    WriteFileBytes(File("other.jed"), other);
    std::filesystem::create_directory(File("in"));
    const std::string input = File("in/map.jed");
    WriteFileBytes(input, checked);
    WriteFileBytes(File("in/next.tmp"), other);

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, File("in").c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
    std::atomic<bool> done{false};
    std::atomic<int> opens{0};
    std::thread watcher([&] {
        bool replaced = false;
        alignas(inotify_event) char events[4096];
        while (true) {
            pollfd p{watch, POLLIN, 0};
            const bool ending = done.load();
            if (poll(&p, 1, ending ? 0 : 20) <= 0) {
                if (ending) return;
                continue;
            }
            const ssize_t got = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (e->len == 0 || std::string(e->name) != "map.jed") continue;
                if (e->mask & IN_OPEN) ++opens;
                if ((e->mask & IN_CLOSE_NOWRITE) && !replaced) {
                    replaced = true;
                    std::rename(File("in/next.tmp").c_str(), input.c_str());
                }
            }
        }
    });
    const Result r = Cli(board, {"--yes", "write", input});
    done = true;
    watcher.join();
    close(watch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(opens.load(), 1);
    EXPECT_EQ(Cli(board, {"verify", File("checked.jed")}).status, 0);
    EXPECT_EQ(Cli(board, {"verify", File("other.jed")}).status, 1);
}

} // namespace
