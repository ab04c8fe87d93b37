// The command-line suites' fixture: the built morvenix-cli as a subprocess on the emulated
// board, with its chip kept in a chip file between runs, a private HOME, config and temporary
// directory, and standard input that is not a terminal (or a file the test names). Every run
// also checks that the program left the user's profile untouched and its temporary directory
// empty.
#pragma once

#include <fcntl.h>
#include <signal.h>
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
#include "port/clock.h"
#include "support/cli_runner.h"
#include "support/engine_support.h"
#include "support/real_jedec_files.h"

namespace clitest {

inline const std::string kProgram = MORVENIX_BINARY_DIR "/app/morvenix-cli";
// The JEDEC fixtures of our own (tests/fixtures/jedec/own), as a prefix for their names.
inline const std::string kOwn = real_jedec::OwnFolder().string() + "/";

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

// The command's standard output, run through a shell (jq, python3).
inline std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char block[4096];
    for (size_t got; (got = fread(block, 1, sizeof block, pipe)) > 0;)
        out.append(block, got);
    pclose(pipe);
    return out;
}

class CliTest : public ::testing::Test {
  protected:
    std::string File(const std::string& name) const { return box_.File(name); }
    std::string Chip() const { return box_.File("chip.txt"); }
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
    // The next runs in a process group of their own (see CliCall::ownGroup).
    void SetOwnGroup(bool own) { ownGroup_ = own; }

    pid_t Spawn(const std::vector<std::string>& args) {
        CliCall call{args};
        call.env = extra_;
        call.input = input_.empty() ? "/dev/null" : input_;
        call.output = outputFd_;
        call.launcher = launcher_;
        call.ownGroup = ownGroup_;
        return box_.Start(call);
    }

    Result Wait(pid_t pid) {
        const CliRun run = box_.Wait(pid);
        // morvenix-cli writes nothing to the user's profile and leaves no temporary files.
        EXPECT_TRUE(std::filesystem::is_empty(box_.Config())) << "profile written";
        EXPECT_TRUE(std::filesystem::is_empty(box_.Tmp())) << "temporary files left";
        return Result{run.status, run.out, run.err};
    }

    Result Cli(const std::vector<std::string>& args) { return Wait(Spawn(args)); }

    Result Cli(std::vector<std::string> first, const std::vector<std::string>& rest) {
        first.insert(first.end(), rest.begin(), rest.end());
        return Cli(first);
    }

  private:
    CliSandbox box_;
    std::string input_;
    int outputFd_ = -1;
    std::vector<std::string> extra_, launcher_;
    bool ownGroup_ = false;
};

} // namespace clitest
