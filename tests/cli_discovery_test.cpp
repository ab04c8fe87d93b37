// What a user of other programmer tools expects of morvenix-cli's command line: progress on a
// terminal (and none in a log), list, help and suggestions, report without a port, --json
// read back by python3, the ports by the names the messages give them, read-pes that only
// reads, and a question asked on the terminal while a map comes through a pipe.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "cli_fixture.h"

namespace {

using namespace clitest;

const std::string kMap = kOwn + "gal16v8-simple-gates.jed";

bool InOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        at = text.find(part, at);
        if (at == std::string::npos) return false;
        at += part.size();
    }
    return true;
}

// The program on a pseudo-terminal of its own (its controlling terminal, on standard error
// and, without `piped`, standard input); with `piped` standard input is a pipe that carries
// it. `typed` is typed at the terminal. Returns what the terminal showed, the status and
// standard output.
struct TerminalRun {
    int status = -1;
    std::string screen, out;
};

TerminalRun OnTerminal(const std::string& dir, const std::vector<std::string>& args,
                       const std::string* piped = nullptr, const std::string& typed = "",
                       const std::string& term = "TERM=xterm", const std::string& stopAt = "") {
    int input[2] = {-1, -1};
    if (piped && pipe(input) != 0) return {};
    const std::string outFile = dir + "/terminal-stdout";
    std::vector<std::string> env = {"HOME=" + dir, "XDG_CONFIG_HOME=" + dir + "/config",
                                    "TMPDIR=" + dir + "/tmp", term};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (piped) {
            dup2(input[0], STDIN_FILENO);
            close(input[0]);
            close(input[1]);
        }
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        close(out);
        for (std::string& e : env)
            putenv(e.data());
        std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(kProgram.c_str(), argv.data());
        _exit(127);
    }
    TerminalRun r;
    if (pid < 0) return r;
    if (piped) {
        close(input[0]);
        const ssize_t put = write(input[1], piped->data(), piped->size());
        (void)put;
        close(input[1]);
    }
    if (!typed.empty()) {
        const ssize_t put = write(master, typed.data(), typed.size());
        (void)put;
    }
    // With `stopAt`: once the terminal shows it, its output is stopped (Ctrl-S) for three
    // seconds, then started again (Ctrl-Q).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::chrono::steady_clock::time_point stopped{};
    bool started = stopAt.empty();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (stopped == decltype(stopped){} && !started && Contains(r.screen, stopAt)) {
            const ssize_t put = write(master, "\x13", 1);
            (void)put;
            stopped = now;
        }
        if (!started && stopped != decltype(stopped){} && now > stopped + std::chrono::seconds(3)) {
            const ssize_t put = write(master, "\x11", 1);
            (void)put;
            started = true;
        }
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            char block[4096];
            const ssize_t got = read(master, block, sizeof block);
            if (got <= 0) break; // EIO: the program and its terminal are gone
            r.screen.append(block, static_cast<std::size_t>(got));
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFileBytes(outFile);
    return r;
}

// What python3 makes of a JSON text: the value of `expression` over it (as `j`), printed.
std::string Python(const std::string& json, const std::string& expression, const std::string& dir) {
    const std::string file = dir + "/object.json";
    WriteFileBytes(file, json);
    const std::string command = "python3 -c 'import json,sys; j=json.load(open(sys.argv[1])); "
                                "print(" +
                                expression + ")' " + file + " 2>&1";
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char block[4096];
        for (std::size_t got; (got = std::fread(block, 1, sizeof block, p)) > 0;)
            text.append(block, got);
        pclose(p);
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

TEST_F(CliTest, AnOperationShowsItsRowsInPlaceOnATerminalAndNowhereElse) {
    std::filesystem::create_directories(File("config"));
    std::filesystem::create_directories(File("tmp"));
    const std::vector<std::string> write = {"--virtual", "GAL16V8",     "--chip", Chip(),  "--type",
                                            "GAL16V8",   "--real-time", "--yes",  "write", kMap};
    const TerminalRun shown = OnTerminal(File(""), write);
    EXPECT_EQ(shown.status, 0) << shown.screen;
    // One line rewritten in place: a carriage return before each row, the share and the
    // seconds, and the line cleared before the step's own line.
    EXPECT_TRUE(Contains(shown.screen, "\rWrite GAL: row 1 of 32 (3%)  0.")) << shown.screen;
    EXPECT_TRUE(Contains(shown.screen, "\rWrite GAL: row 32 of 32 (100%)  ")) << shown.screen;
    EXPECT_TRUE(Contains(shown.screen, "\r\033[KWrite GAL: done")) << shown.screen;
    EXPECT_TRUE(Contains(shown.screen, "\rRead GAL: row 32 of 32")) << shown.screen;

    std::vector<std::string> quiet = write;
    quiet.insert(quiet.begin(), "-q");
    const TerminalRun silent = OnTerminal(File(""), quiet);
    EXPECT_EQ(silent.status, 0) << silent.screen;
    EXPECT_FALSE(Contains(silent.screen, "row ")) << silent.screen;

    // Output stopped at the terminal (Ctrl-S) while the write runs: the operation does not
    // wait for the terminal, and the line comes back with Ctrl-Q.
    const TerminalRun stopped =
        OnTerminal(File(""), write, nullptr, "", "TERM=xterm", "Write GAL: row 1 of");
    EXPECT_EQ(stopped.status, 0) << stopped.screen;
    EXPECT_TRUE(Contains(stopped.screen, "Verify ok.")) << stopped.screen;
    EXPECT_FALSE(Contains(stopped.screen, "programming voltage on")) << stopped.screen;

    // A terminal that cannot go back to a line's start gets the steps only.
    const TerminalRun dumb = OnTerminal(File(""), write, nullptr, "", "TERM=dumb");
    EXPECT_EQ(dumb.status, 0) << dumb.screen;
    EXPECT_TRUE(Contains(dumb.screen, "Write GAL: done")) << dumb.screen;
    EXPECT_FALSE(Contains(dumb.screen, "row ")) << dumb.screen;

    // Standard error into a file (a log): the steps only.
    const Result logged = Cli(write);
    EXPECT_EQ(logged.status, 0) << logged.err;
    EXPECT_TRUE(Contains(logged.err, "Write GAL: done")) << logged.err;
    EXPECT_FALSE(Contains(logged.err, "row ")) << logged.err;
    EXPECT_FALSE(Contains(logged.err, "\r")) << logged.err;
}

// A map piped into write at a terminal: the question is asked on the terminal and answered
// there; with no terminal it is refused, as before.
TEST_F(CliTest, AQuestionIsAskedOnTheTerminalWhileTheMapComesThroughAPipe) {
    std::filesystem::create_directories(File("config"));
    std::filesystem::create_directories(File("tmp"));
    const std::string map = ReadFileBytes(kMap);
    const TerminalRun r = OnTerminal(
        File(""), {"--virtual", "GAL16V8", "--chip", Chip(), "--type", "GAL16V8", "write", "-"},
        &map, "y\n");
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_TRUE(Contains(r.screen, "Write GAL with Prog-Pulse 10 ms? [y]es/[n]o")) << r.screen;
    EXPECT_TRUE(Contains(r.screen, "Verify ok.")) << r.screen;
    EXPECT_FALSE(Contains(r.screen, "no terminal")) << r.screen;
}

TEST_F(CliTest, ListHelpAndSuggestionsTellWhatTheProgramKnows) {
    const Result list = Cli({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    for (const char* row : {"GAL16V8      20   2194  16V8    B3 00/1A, B4 20 (ST Microsystems) "
                            "8F (National) A1 (Lattice)",
                            "GAL22V10     24   5892  22V10 ",
                            "ATF22V10C    24   5892  22V10   "
                            "spells its name"})
        EXPECT_TRUE(Contains(list.out, row)) << list.out;
    const Result json = Cli({"list", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(Python(json.out,
                     "[(t[\"name\"], t[\"pins\"], t[\"fuses\"], t[\"family\"], t[\"type_codes\"]) "
                     "for t in j[\"types\"]][0:3:2]",
                     File("")),
              "[('GAL16V8', 20, 2194, '16V8', ['00', '1A']), ('GAL22V10', 24, 5892, '22V10', "
              "['48', '49'])]");
    EXPECT_EQ(Python(json.out, "j[\"types\"][0][\"makers\"][2]", File("")),
              "{'name': 'Lattice', 'codes': ['A1']}");

    // One command's usage, the same by help COMMAND and COMMAND --help, with its own options.
    const Result help = Cli({"help", "write"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(Contains(help.out, "usage: morvenix-cli [options] write FILE\n")) << help.out;
    EXPECT_TRUE(Contains(help.out, "  --retry N ")) << help.out;
    EXPECT_FALSE(Contains(help.out, "--strict")) << help.out;
    EXPECT_EQ(Cli({"write", "--help"}).out, help.out);
    EXPECT_TRUE(Contains(Cli({"help"}).out, "usage: morvenix-cli [options] COMMAND [ARGS]"));
    EXPECT_EQ(Cli({"-V"}).out, Cli({"--version"}).out);

    const struct {
        std::vector<std::string> args;
        std::string says;
    } mistakes[] = {
        {{"wirte", "x.jed"}, "morvenix-cli: unknown command wirte; did you mean 'write'?\n"},
        {{"help", "veirfy"}, "morvenix-cli: unknown command veirfy; did you mean 'verify'?\n"},
        {{"frobnicate"}, "morvenix-cli: unknown command frobnicate (commands: read write "},
        {{"--no-verfy", "write", "x.jed"},
         "morvenix-cli: unknown option --no-verfy; did you mean '--no-verify'?\n"},
        {{"--tpye", "GAL16V8", "erase"}, "unknown option --tpye; did you mean '--type'?\n"},
        {{"--json", "--type", "GAL16V8", "erase"}, "--json belongs to detect, read-pes, "},
        {{"--json", "--virtual", "GAL16V8", "--port", "all", "detect"},
         "--json prints one object for one port"},
    };
    for (const auto& m : mistakes) {
        const Result r = Cli(m.args);
        EXPECT_EQ(r.status, 2) << m.args[0];
        EXPECT_TRUE(Contains(r.err, m.says)) << r.err;
    }
}

// report on a machine whose port cannot be used still says what a report needs, and names
// what failed, as lines and as JSON.
TEST_F(CliTest, ReportWithoutAPortTellsWhatItKnowsAndWhatFailed) {
    const Result r = Cli({"--port", "ftdi:NO-SUCH-SERIAL", "report"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(
        InOrder(r.out, {"program:         morvenix-cli ", "kernel:          ", "parport modules: ",
                        "settings:        ", "kernel ports:    ", "failed:          "}))
        << r.out;
    const Result json = Cli({"--port", "ftdi:NO-SUCH-SERIAL", "report", "--json"});
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_EQ(Python(json.out, "sorted(j)", File("")),
              "['failed', 'kernel', 'kernel_ports', 'parport_modules', 'program', 'settings']");
    EXPECT_EQ(Python(json.out, "j[\"program\"].split()[0]", File("")), "morvenix-cli");
}

// Each command's --json object, read back: one object on standard output, the steps on
// standard error as without it.
TEST_F(CliTest, EachJsonObjectReadsBack) {
    const std::string dir = File("");
    const Result blank = Cli(Board("GAL16V8"), {"blank-check", "--json"});
    EXPECT_EQ(blank.status, 0) << blank.err;
    EXPECT_EQ(Python(blank.out, "(j[\"type\"], j[\"blank\"], j[\"programmed\"])", dir),
              "('GAL16V8', True, None)");

    const Result blankVerify = Cli(Board("GAL16V8"), {"verify", "--json", kMap});
    EXPECT_EQ(blankVerify.status, 1) << blankVerify.err;
    EXPECT_TRUE(Contains(blankVerify.err, "the chip is blank")) << blankVerify.err;
    EXPECT_EQ(Python(blankVerify.out,
                     "(j[\"verified\"], j[\"blank\"], j[\"differing\"] == len(j[\"fuses\"]), "
                     "j[\"fuses\"][0])",
                     dir),
              "(False, True, True, {'fuse': 0, 'where': 'array product term 0, input 0', "
              "'file': 0, 'chip': 1})");

    ASSERT_EQ(Cli(Board("GAL16V8"), {"--yes", "write", kMap}).status, 0);
    const Result verified = Cli(Board("GAL16V8"), {"verify", "--json", kMap});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(Python(verified.out, "(j[\"verified\"], j[\"fuses\"], j[\"likely_cause\"])", dir),
              "(True, [], None)");

    const Result detect =
        Cli({"--virtual", "GAL22V10", "--chip", Chip() + "2", "detect", "--json"});
    EXPECT_EQ(detect.status, 0) << detect.err;
    EXPECT_EQ(Python(detect.out, "(j[\"type\"], j[\"signature\"][2:4], j[\"maker\"])", dir),
              "('GAL22V10', ['48', 'A1'], 'Lattice')");

    const Result pes = Cli(Board("GAL16V8"), {"read-pes", "--json"});
    EXPECT_EQ(pes.status, 0) << pes.err;
    EXPECT_EQ(Python(pes.out,
                     "(j[\"type\"], j[\"names_type\"], j[\"parameters\"][\"B3\"], "
                     "j[\"parameters\"][\"summary\"].split()[1:3])",
                     dir),
              "('GAL16V8', True, '1A', ['Lattice', 'GAL16V8'])");

    const Result report = Cli(Board("GAL16V8"), {"report", "--json"});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(Python(report.out, "(j[\"type\"], j[\"port\"].split()[0])", dir),
              "('GAL16V8 (--type)', 'LPT1')");
}

// read-pes only reads: a chip of another type than --type is told, its signature shown, and
// nothing asked (standard input is no terminal here).
TEST_F(CliTest, ReadPesOfAnotherTypeTellsItAndAsksNothing) {
    const Result r =
        Cli({"--virtual", "GAL20V8", "--chip", Chip(), "--type", "GAL16V8", "read-pes"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(r.err, "the chip answers as a GAL20V8, not the --type GAL16V8")) << r.err;
    EXPECT_FALSE(Contains(r.err, "?")) << r.err;
    EXPECT_TRUE(Contains(r.out, "Lattice GAL20V8")) << r.out;
}

// Everything morvenix-cli says carries its own name, the steps stay bare, and a failure is
// said once.
TEST_F(CliTest, MessagesCarryOnePrefixAndAFailureIsSaidOnce) {
    const Result ok = Cli(Board("GAL16V8"), {"--yes", "write", kMap});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_TRUE(InOrder(ok.err, {"Load JEDEC: ", "Write GAL: done", "morvenix-cli: Verify ok.\n"}))
        << ok.err;
    EXPECT_FALSE(Contains(ok.err, "Morvenix:")) << ok.err;

    // A map the reader refuses: its place once, on standard error (standard output is data).
    const std::string bad = File("bad.jed");
    WriteFileBytes(bad, "x*\r\nQF2194*\r\nL0000 01x1*\r\n");
    const Result refused = Cli(Board("GAL16V8"), {"--yes", "write", bad});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, bad + ":3:9: Error in JEDEC\n  L0000 01x1*\n          ^\n");

    // A file that cannot be read: the reason, once.
    const Result unreadable = Cli(Board("GAL16V8"), {"--yes", "write", "/proc/self/mem"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err.rfind("morvenix-cli: /proc/self/mem: cannot be read (", 0), 0u)
        << unreadable.err;
    EXPECT_EQ(std::count(unreadable.err.begin(), unreadable.err.end(), '\n'), 1) << unreadable.err;

    // A save that fails: why, once.
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    SetOutputDescriptor(full);
    const Result noSpace = Cli(Board("GAL16V8"), {"read", "-"});
    SetOutputDescriptor(-1);
    close(full);
    EXPECT_EQ(noSpace.status, 1);
    EXPECT_EQ(noSpace.err,
              "morvenix-cli: standard output was not saved: No space left on device\n");

    const Result unsaved = Cli(Board("GAL16V8"), {"read", File("nowhere/x.jed")});
    EXPECT_EQ(unsaved.status, 1);
    EXPECT_EQ(unsaved.err, "morvenix-cli: " + File("nowhere/x.jed") +
                               " was not saved: there is no directory " + File("nowhere") + "\n");
}

// --port takes the names the messages use: LPT1 in any case and the kernel's device.
TEST_F(CliTest, PortsAreTakenByTheirNames) {
    for (const char* port : {"LPT1", "lpt1", "Lpt1", "1", "/dev/parport0"}) {
        const Result r = Cli(Board("GAL16V8"), {"--port", port, "blank-check"});
        EXPECT_EQ(r.status, 0) << port << ": " << r.err;
    }
    for (const char* port : {"LPT2", "/dev/parport1"}) {
        const Result r = Cli(Board("GAL16V8"), {"--port", port, "blank-check"});
        EXPECT_EQ(r.status, 1) << port;
        EXPECT_TRUE(Contains(r.err, "LPT2 is not present")) << r.err;
    }
    for (const char* port : {"LPT4", "lpt", "/dev/parport", "/dev/parportx", "COM1"}) {
        const Result r = Cli(Board("GAL16V8"), {"--port", port, "blank-check"});
        EXPECT_EQ(r.status, 2) << port;
        EXPECT_TRUE(Contains(r.err, "give 1, 2 or 3 (LPT1..LPT3)")) << r.err;
    }
}

} // namespace
