// The desktop program's command line, run as a user runs it: --help and --version answer
// without opening a window, every mistake is a usage error before anything starts, and
// --trace records the port accesses of a window that is then ended by SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/common/startup.h"
#include "platform/shell.h"
#include "tests/qt/qt_test_main.h"
#include "tests/support/engine_support.h"

namespace {

const std::string kProgram = MORVENIX_BINARY_DIR "/app/morvenix";

struct Outcome {
    int status; // the exit status, or 128 + the signal that ended the program
    std::string out, err;
};

// Runs the program offscreen with its own settings folder; `meanwhile` gets its process id.
Outcome RunProgram(const TempDir& dir, const std::vector<std::string>& args,
                   const std::function<void(pid_t)>& meanwhile = {},
                   const std::string& program = kProgram) {
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (meanwhile) meanwhile(pid);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFileBytes(out),
            ReadFileBytes(err)};
}

std::string VersionBlockOf(const std::string& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
    std::string data(size, '\0');
    void* value = nullptr;
    UINT length = 0;
    if (!size || !GetFileVersionInfo(path.c_str(), handle, size, data.data()) ||
        !VerQueryValue(data.data(), "\\StringFileInfo\\040904E4\\FileVersion", &value, &length))
        return "";
    return static_cast<const char*>(value);
}

TEST(DesktopCommandLine, HelpAndVersionAnswerWithoutAWindow) {
    TempDir dir;
    for (const char* help : {"--help", "-h"}) {
        const Outcome o = RunProgram(dir, {help});
        EXPECT_EQ(o.status, 0) << help;
        for (const char* option : {"--virtual TYPE", "--chip FILE", "--real-time", "--trace FILE",
                                   "--vcd FILE", "--fault SPEC", "--fault-seed N", "--version"})
            EXPECT_NE(o.out.find(option), std::string::npos) << option;
        // Every option the window shares with morvenix-cli, in both programs' help.
        const Outcome cli = RunProgram(dir, {help}, {}, MORVENIX_BINARY_DIR "/app/morvenix-cli");
        for (int k = 0; k < startup::kStartOptionCount; ++k) {
            const std::string option =
                std::string("  --") + startup::kStartLongOptions[k].name + " ";
            EXPECT_NE(o.out.find(option), std::string::npos) << option;
            EXPECT_NE(cli.out.find(option), std::string::npos) << option;
        }
        EXPECT_EQ(o.err, "");
    }
    const std::string version = VersionBlockOf(kProgram);
    ASSERT_NE(version, "");
    const Outcome o = RunProgram(dir, {"--version"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "morvenix " + version + "\n"); // the version the About box shows
}

TEST(DesktopCommandLine, MistakesAreUsageErrorsThatSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--virtual"}, "--virtual needs a value"},
        {{"--virtual="}, "--virtual needs a value; an empty one is refused"},
        {{"--virtual", "GAL16V8", "--vcd="}, "--vcd needs a value; an empty one is refused"},
        {{"--virtual", "GAL16V8", "--trace"}, "--trace needs a value"},
        {{"--virtual", "GAL99"}, "unknown type"},
        {{"--chip", "chip.txt"}, "--chip needs --virtual TYPE"},
        {{"--real-time"}, "--real-time needs --virtual TYPE"},
        {{"map.jed"}, "unexpected argument map.jed"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome o = RunProgram(dir, c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("morvenix --help"), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
}

TEST(DesktopCommandLine, TraceRecordsTheWindowsPortAccesses) {
    TempDir dir;
    const std::string trace = dir.File("trace.txt");
    const Outcome o = RunProgram(dir, {"--virtual", "GAL16V8", "--trace", trace}, [&](pid_t pid) {
        // The window has started once it stored the port it chose; then end it as a
        // person ending the session would.
        const std::string settings = dir.File("morvenix/win.ini");
        for (int i = 0; i < 400 && ReadFileBytes(settings).find("Port=0") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        kill(pid, SIGTERM);
    });
    EXPECT_EQ(o.status, 128 + SIGTERM) << o.err;
    std::istringstream lines(ReadFileBytes(trace));
    const std::regex format(R"(\d+ [WR] 037[8-A] [0-9A-F]{2})");
    int controlWrites = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::regex_match(line, format)) << line;
        controlWrites += line.find(" W 037A ") != std::string::npos;
    }
    EXPECT_GT(controlWrites, 0) << "the start-up power-down drives the control register";
}

// A trace on a pipe whose reader has gone is a lost trace like any other: the window still
// powers the board down on SIGTERM and tells what became of the trace, instead of dying of
// SIGPIPE in the middle of whatever it was driving.
TEST(DesktopCommandLine, ATracePipeWhoseReaderWentIsToldNotFatal) {
    TempDir dir;
    const std::string fifo = dir.File("trace.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Outcome o = RunProgram(dir, {"--virtual", "GAL16V8", "--trace", fifo}, [&](pid_t pid) {
        const std::string settings = dir.File("morvenix/win.ini");
        for (int i = 0; i < 400 && ReadFileBytes(settings).find("Port=0") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        close(reader);
        reader = -1;
        kill(pid, SIGTERM);
    });
    if (reader >= 0) close(reader);
    EXPECT_EQ(o.status, 128 + SIGTERM) << o.err;
    EXPECT_NE(o.err.find("the trace " + fifo + " could not be written: Broken pipe"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("terminated; the board is at rest (powered down)"), std::string::npos)
        << o.err;
}

} // namespace
