// Ctrl-C while morvenix-cli waits for a person: the last line says what the board is, powered
// down from a state held for a meter, or at rest as it already was (a question asked with the
// board off, a batch waiting for the next chip), on a line of its own after the question, and
// no word of a guard that has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cli_fixture.h"

namespace {

using namespace clitest;

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(CliTest, CtrlCAtAQuestionSaysWhetherTheBoardWasPoweredOrAtRest) {
    struct Case {
        const char* name;
        std::vector<std::string> command;
        std::string waitFor; // the question or prompt the signal comes at
        std::string answers; // typed before it, one line at each earlier question
        std::string says;
    };
    const Case cases[] = {
        {"board-test holding VCC on",
         {"--fault", "empty", "board-test"},
         "[q]uit ",
         "",
         "[q]uit \nmorvenix-cli: interrupted; the board is powered down\n"},
        {"board-test asking after VPP's countdown",
         {"--fault", "empty", "board-test"},
         "did the meter show VPP? [y]es/[n]o/[q]uit ",
         "y\n",
         "VPP? [y]es/[n]o/[q]uit \nmorvenix-cli: interrupted; the board is at rest (powered "
         "down)\n"},
        {"batch waiting for a chip",
         {"--yes", "batch", "write", kOwn + "gal16v8-simple-gates.jed"},
         "insert chip 1 and press Enter",
         "",
         "\nmorvenix-cli: interrupted; the board is at rest (powered down)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int input[2];
        ASSERT_EQ(pipe(input), 0);
        fcntl(input[1], F_SETFD, FD_CLOEXEC);
        SetInput("/proc/self/fd/" + std::to_string(input[0]));
        std::vector<std::string> args = {"--virtual", "GAL16V8", "--chip",
                                         Chip(),      "--type",  "GAL16V8"};
        args.insert(args.end(), c.command.begin(), c.command.end());
        const pid_t pid = Spawn(args);
        close(input[0]);
        const auto asked = [&](const std::string& what, int times) {
            for (int i = 0; i < 2000; ++i) {
                if (Count(ReadFileBytes(File("stderr")), what) >= times) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return false;
        };
        int questions = 0;
        for (size_t at = 0; at < c.answers.size(); at += 2) {
            ASSERT_TRUE(asked("[q]uit ", ++questions)) << ReadFileBytes(File("stderr"));
            ASSERT_EQ(write(input[1], c.answers.data() + at, 2), 2);
        }
        ASSERT_TRUE(asked(c.waitFor, 1)) << ReadFileBytes(File("stderr"));
        // Held past the guard's beat, so that a guard asleep under the board would show.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        kill(pid, SIGINT);
        const Result r = Wait(pid);
        close(input[1]);
        EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_FALSE(Contains(r.err, "guard")) << r.err;
    }
    SetInput("");
}

} // namespace
