// The command-line suites' fixture: the built morvenix-cli as a subprocess on the emulated
// board, with its chip kept in a chip file between runs, a private HOME, config and temporary
// directory, and standard input that is not a terminal (or a file the test names). Every run
// also checks that the program left the user's profile untouched and its temporary directory
// empty.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "board/chip.h"
#include "board/chip_types.h"
#include "board/emulated_board.h"
#include "platform/clock.h"
#include "support/engine_support.h"

extern char** environ;

namespace clitest {

inline const std::string kProgram = MORVENIX_BINARY_DIR "/app/morvenix-cli";
inline const std::string kReal = MORVENIX_SOURCE_DIR "/tests/fixtures/jedec/real/";

struct Result {
    int status = -1;
    std::string out, err;
};

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One line of the port trace: "<micros> <W|R> <address> <value>".
struct Access {
    uint64_t micros;
    char kind;
    unsigned address, value;
};

inline std::vector<Access> ParseTrace(const std::string& text) {
    std::vector<Access> accesses;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        Access a{};
        char kind = 0;
        if (std::sscanf(line.c_str(), "%lu %c %x %x", &a.micros, &kind, &a.address, &a.value) ==
            4) {
            a.kind = kind;
            accesses.push_back(a);
        }
    }
    return accesses;
}

// Control register bits at the board: VCC on while bit 2 is clear, VPP on while bit 1 is
// clear, STB low while bit 0 is set, P/V high while bit 3 is clear.
inline bool VccOn(unsigned control) {
    return !(control & 4);
}
inline bool VppOn(unsigned control) {
    return !(control & 2);
}

inline bool EverProgrammingPowered(const std::vector<Access>& trace) {
    for (const Access& a : trace)
        if (a.kind == 'W' && a.address == 0x37A && VccOn(a.value) && VppOn(a.value)) return true;
    return false;
}

// The trace's writes replayed into a fresh board of the type: the rules it saw broken.
inline std::string ReplayRules(const std::vector<Access>& trace, board::ChipType type) {
    clockctl::UseVirtualClock();
    board::EmulatedBoard replay(type);
    for (const Access& a : trace) {
        if (a.kind != 'W') continue;
        const uint64_t now = clockctl::PeekMicros();
        if (a.micros > now) clockctl::AdvanceMicros(a.micros - now);
        if (a.address == 0x378) replay.WriteData(static_cast<uint8_t>(a.value));
        if (a.address == 0x37A) replay.WriteControl(static_cast<uint8_t>(a.value));
    }
    return replay.RulesText();
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char two[4];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(two);
    }
    return text;
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* sub : {"home", "config", "tmp"})
            std::filesystem::create_directories(dir_.File(sub));
    }

    std::string File(const std::string& name) const { return dir_.File(name); }
    std::string Chip() const { return dir_.File("chip.txt"); }
    std::vector<std::string> Board(const std::string& type) const {
        return {"--virtual", type, "--chip", Chip(), "--type", type};
    }

    // Standard input of the next runs: a file, or /dev/null when "".
    void SetInput(const std::string& path) { input_ = path; }
    // Standard output of the next runs: this descriptor (a pipe, say), or the file
    // Result.out is read from when -1.
    void SetOutputDescriptor(int fd) { outputFd_ = fd; }
    // More environment for the next runs, "NAME=value" each.
    void SetEnvironment(std::vector<std::string> extra) { extra_ = std::move(extra); }
    // A program that runs morvenix-cli for the next runs (setpriv ... to drop root).
    void SetLauncher(std::vector<std::string> launcher) { launcher_ = std::move(launcher); }

    pid_t Spawn(const std::vector<std::string>& args) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("HOME=", 0) && entry.rfind("XDG_CONFIG_HOME=", 0) &&
                entry.rfind("TMPDIR=", 0))
                env.push_back(entry);
        }
        env.push_back("HOME=" + dir_.File("home"));
        env.push_back("XDG_CONFIG_HOME=" + dir_.File("config"));
        env.push_back("TMPDIR=" + dir_.File("tmp"));
        env.insert(env.end(), extra_.begin(), extra_.end());
        std::vector<std::string> words = launcher_;
        words.push_back(kProgram);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : words)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input_.empty() ? "/dev/null" : input_.c_str(),
                                         O_RDONLY, 0);
        if (outputFd_ >= 0)
            posix_spawn_file_actions_adddup2(&actions, outputFd_, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, dir_.File("stdout").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0666);
        posix_spawn_file_actions_addopen(&actions, 2, dir_.File("stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0666);
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(failed, 0) << "cannot start " << argv[0];
        return failed ? -1 : pid;
    }

    Result Wait(pid_t pid) {
        Result r;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = ReadFileBytes(dir_.File("stdout"));
        r.err = ReadFileBytes(dir_.File("stderr"));
        // morvenix-cli writes nothing to the user's profile and leaves no temporary files.
        EXPECT_TRUE(std::filesystem::is_empty(dir_.File("config"))) << "profile written";
        EXPECT_TRUE(std::filesystem::is_empty(dir_.File("tmp"))) << "temporary files left";
        return r;
    }

    Result Cli(const std::vector<std::string>& args) { return Wait(Spawn(args)); }

    Result Cli(std::vector<std::string> first, const std::vector<std::string>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return Cli(first);
    }

  private:
    TempDir dir_;
    std::string input_;
    int outputFd_ = -1;
    std::vector<std::string> extra_, launcher_;
};

} // namespace clitest
