// morvenix-cli meeting bad input and faults, each case a user's reproducer run end to end on
// the emulated board: special files where a .jed file, a chip file or a trace belongs, read
// errors, a trace that cannot be written, output files that are read-only, linked or of an
// unusual mode, and odd or missing temporary directories. Every case checks the status, the
// message and that nothing was lost: the chip file and the output files are as before, and
// no settings or temporary files are left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/cli_runner.h"
#include "tests/support/real_jedec_files.h"

namespace {

namespace fs = std::filesystem;

const std::string kGatter = real_jedec::Own("gal16v8-simple-gates.jed");
const std::string kCounter = real_jedec::Own("gal16v8-registered-counter-handmade.jed");

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class CliFaultsTest : public ::testing::Test {
  protected:
    std::string Chip() const { return box.File("chip.txt"); }
    std::vector<std::string> Board(std::vector<std::string> rest) const {
        std::vector<std::string> args = {"--virtual", "GAL16V8", "--chip",
                                         Chip(),      "--type",  "GAL16V8"};
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }
    // A chip file that holds the gates map, as a user's chip would after an earlier write.
    void ProgramChip() {
        ASSERT_EQ(box.Run(Board({"--yes", "write", kGatter})).status, 0);
        chipBefore = ReadFileBytes(Chip());
        ASSERT_FALSE(chipBefore.empty());
    }
    // Settings and temporary files: morvenix-cli leaves none, whatever happened.
    void ExpectNothingLeftBehind() {
        EXPECT_TRUE(fs::is_empty(box.Config())) << "settings written";
        EXPECT_TRUE(fs::is_empty(box.Tmp())) << "temporary files left";
        for (const auto& entry : fs::directory_iterator(box.File("")))
            EXPECT_NE(entry.path().filename().string().substr(0, 1), ".")
                << "left behind: " << entry.path();
    }

    CliSandbox box;
    std::string chipBefore;
};

// Devices and FIFOs would be read without end or waited on; every one is refused at once,
// before the board is touched.
TEST_F(CliFaultsTest, SpecialFilesAreRefusedAtOnceAndTheChipIsUntouched) {
    ProgramChip();
    const std::string fifo = box.File("fifo.jed");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string trace = box.File("trace.txt");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"check", "/dev/zero"}, "/dev/zero is a character device, not a JEDEC file"},
        {{"--yes", "write", "/dev/urandom"}, "/dev/urandom is a character device"},
        {{"verify", "/dev/zero"}, "/dev/zero is a character device"},
        {{"--yes", "write", fifo}, fifo + " is a named pipe (FIFO), not a JEDEC file"},
        {{"check", fifo}, fifo + " is a named pipe (FIFO)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = {"--trace", trace};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = box.Run(CliCall{Board(args), {}, -1, "/dev/null", 10});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "morvenix-cli: " + c.says)) << r.err;
        EXPECT_EQ(ReadFileBytes(trace), "") << "the board was touched";
        EXPECT_EQ(ReadFileBytes(Chip()), chipBefore);
    }
    for (const std::string& chip : {std::string("/dev/zero"), fifo}) {
        SCOPED_TRACE(chip);
        const CliRun r = box.Run(
            CliCall{{"--virtual", "GAL16V8", "--chip", chip, "--type", "GAL16V8", "read-pes"},
                    {},
                    -1,
                    "/dev/null",
                    10});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, chip + " is a ")) << r.err;
        EXPECT_TRUE(Contains(r.err, ", not a chip file")) << r.err;
    }
    ExpectNothingLeftBehind();
}

// A file that opens but cannot be read is "cannot be read" with the reason, never an abort.
TEST_F(CliFaultsTest, ReadErrorsAreReportedWithTheirReason) {
    ProgramChip();
    const std::string locked = box.File("locked.jed");
    WriteFileBytes(locked, ReadFileBytes(kCounter));
    chmod(locked.c_str(), 0);
    struct Case {
        std::vector<std::string> args;
        std::string says;
        bool asRoot; // root reads a file of mode 000 all the same
    };
    const std::vector<Case> cases = {
        {{"check", "/proc/self/mem"}, "/proc/self/mem: cannot be read (Input/output error)", true},
        {{"--yes", "write", "/proc/self/mem"}, "/proc/self/mem: cannot be read", true},
        {{"--yes", "write", locked}, locked + ": cannot be read (Permission denied)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        if (!c.asRoot && geteuid() == 0) continue;
        const CliRun r = box.Run(Board(c.args));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "morvenix-cli: " + c.says)) << r.err;
        EXPECT_EQ(ReadFileBytes(Chip()), chipBefore);
    }
    ExpectNothingLeftBehind();
}

// A trace that loses lines is said once at the end; the command itself still runs to its
// end and powers the board down, and the status is 1.
TEST_F(CliFaultsTest, ATraceThatCannotBeWrittenIsReportedOnceAndTheCommandStillEnds) {
    ProgramChip();
    const CliRun readPes = box.Run(Board({"--trace", "/dev/full", "read-pes"}));
    EXPECT_EQ(readPes.status, 1);
    EXPECT_TRUE(Contains(readPes.out, "PES:")) << "the command ran to its end";
    EXPECT_EQ(Count(readPes.err, "the trace /dev/full could not be written: No space left on "
                                 "device"),
              1)
        << readPes.err;

    const CliRun write = box.Run(Board({"--trace", "/dev/full", "--yes", "write", kCounter}));
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(Count(write.err, "the trace /dev/full could not be written"), 1) << write.err;
    EXPECT_FALSE(Contains(write.err, "electrical rule")) << write.err;
    EXPECT_EQ(box.Run(Board({"verify", kCounter})).status, 0) << "the write went through whole";

    // A FIFO nobody reads would block the open: it is refused before the board is touched.
    const std::string fifo = box.File("trace.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string chip = ReadFileBytes(Chip());
    const CliRun blocked =
        box.Run(CliCall{Board({"--trace", fifo, "--yes", "erase"}), {}, -1, "/dev/null", 10});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_TRUE(Contains(blocked.err, "Cannot create the trace file " + fifo + ": No such device"))
        << blocked.err;
    CliCall vcdCall{Board({"--vcd", fifo, "--yes", "erase"})};
    vcdCall.seconds = 10;
    const CliRun vcd = box.Run(vcdCall);
    EXPECT_EQ(vcd.status, 1);
    EXPECT_TRUE(Contains(vcd.err, "Cannot create the VCD file " + fifo)) << vcd.err;
    EXPECT_EQ(ReadFileBytes(Chip()), chip);
    ExpectNothingLeftBehind();
}

// `read OUT.jed` onto what is already there: a read-only file and a FIFO are kept as they
// were; a link stays a link and its target gets the map; mode and hard links are kept.
TEST_F(CliFaultsTest, SavingHonoursReadOnlyFilesLinksAndModes) {
    const std::string old = ReadFileBytes(kCounter);
    struct Case {
        const char* name;
        std::function<std::string()> make; // makes the files, returns the path to save to
        std::function<void()> expect;      // what must hold afterwards
        int status;
        std::string says;
    };
    const std::string real = box.File("real.jed");
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mode & 0777;
    };
    const auto isMap = [](const std::string& path) {
        const std::string bytes = ReadFileBytes(path);
        return !bytes.empty() && bytes[0] == '\x02' && Contains(bytes, "*QF2194*");
    };
    const auto link = [&] {
        fs::create_symlink("real.jed", box.File("link.jed"));
        return box.File("link.jed");
    };
    const auto linkKept = [&] {
        EXPECT_TRUE(fs::is_symlink(box.File("link.jed")));
        EXPECT_TRUE(isMap(real));
    };
    const std::vector<Case> cases = {
        {"read-only",
         [&] {
             WriteFileBytes(real, old);
             chmod(real.c_str(), 0444);
             return real;
         },
         [&] {
             EXPECT_EQ(ReadFileBytes(real), old);
             EXPECT_EQ(modeOf(real), 0444u);
         },
         1, real + " was not saved: it is read-only (mode 444)"},
        {"symbolic link",
         [&] {
             WriteFileBytes(real, old);
             return link();
         },
         linkKept, 0, ""},
        {"dangling symbolic link", link, linkKept, 0, ""},
        {"mode 600",
         [&] {
             WriteFileBytes(real, old);
             chmod(real.c_str(), 0600);
             return real;
         },
         [&] {
             EXPECT_EQ(modeOf(real), 0600u);
             EXPECT_TRUE(isMap(real));
         },
         0, ""},
        {"hard link",
         [&] {
             WriteFileBytes(real, old);
             fs::create_hard_link(real, box.File("other.jed"));
             return real;
         },
         [&] {
             EXPECT_TRUE(isMap(real));
             EXPECT_EQ(ReadFileBytes(box.File("other.jed")), ReadFileBytes(real));
             EXPECT_EQ(fs::hard_link_count(real), 2u);
         },
         0, ""},
        {"FIFO",
         [&] {
             mkfifo(real.c_str(), 0644);
             return real;
         },
         [&] { EXPECT_TRUE(fs::is_fifo(real)); }, 1,
         real + " was not saved: it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"real.jed", "link.jed", "other.jed"})
            fs::remove(box.File(name));
        const std::string target = c.make();
        const CliRun r =
            box.Run(CliCall{{"--virtual", "GAL16V8", "--type", "GAL16V8", "--yes", "read", target},
                            {},
                            -1,
                            "/dev/null",
                            10});
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.says.empty()) {
            EXPECT_TRUE(Contains(r.err, "morvenix-cli: " + c.says)) << r.err;
        }
        c.expect();
        ExpectNothingLeftBehind();
    }
    if (geteuid() != 0) { // root creates files in any directory
        const std::string dir = box.File("locked");
        fs::create_directory(dir);
        WriteFileBytes(dir + "/out.jed", old);
        chmod(dir.c_str(), 0555);
        const CliRun r =
            box.Run({"--virtual", "GAL16V8", "--type", "GAL16V8", "read", dir + "/out.jed"});
        chmod(dir.c_str(), 0755);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "was not saved")) << r.err;
        EXPECT_EQ(ReadFileBytes(dir + "/out.jed"), old);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
}

// Makes `depth` nested directories of long names below `top` and returns the deepest one open;
// its path is longer than PATH_MAX, so only a relative name reaches a file in it.
int DeepDirectory(const std::string& top, int depth) {
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    const std::string name(200, 'd');
    for (int i = 0; i < depth && fd >= 0; ++i) {
        mkdirat(fd, name.c_str(), 0755);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    return fd;
}

// Removes what DeepDirectory made, by relative names only.
void RemoveDeepDirectory(int fd, int depth) {
    if (depth == 0) {
        unlinkat(fd, "in.jed", 0);
        return;
    }
    const std::string name(200, 'd');
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (next >= 0) {
        RemoveDeepDirectory(next, depth - 1);
        close(next);
    }
    unlinkat(fd, name.c_str(), AT_REMOVEDIR);
}

// The private settings live in memory: no temporary directory is needed, so a missing or
// unusable TMPDIR, a working directory deeper than PATH_MAX and SIGKILL leave nothing behind
// and stop nothing.
TEST_F(CliFaultsTest, TheSettingsNeedNoTemporaryDirectory) {
    const std::string jed = box.File("in.jed");
    WriteFileBytes(jed, ReadFileBytes(kGatter));
    struct Case {
        const char* name;
        std::vector<std::string> env;
    };
    const Case cases[] = {
        {"TMPDIR missing", {"TMPDIR=" + box.File("nowhere")}},
        {"TMPDIR too long", {"TMPDIR=/" + std::string(5000, 't')}},
        {"TMPDIR a file", {"TMPDIR=" + jed}},
        {"no TMPDIR, no HOME", {"TMPDIR", "HOME", "XDG_CONFIG_HOME"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* command : {"check", "write"}) {
            const CliRun r = box.Run(CliCall{Board({"--yes", command, jed}), c.env});
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
    ExpectNothingLeftBehind();

    const int deep = DeepDirectory(box.File(""), 24);
    ASSERT_GE(deep, 0);
    const int copy = openat(deep, "in.jed", O_WRONLY | O_CREAT, 0644);
    const std::string bytes = ReadFileBytes(kGatter);
    ASSERT_EQ(write(copy, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(copy);
    const CliRun r = box.Run(CliCall{Board({"check", "in.jed"}), {}, deep});
    close(deep);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "in.jed: accepted for GAL16V8\n");
    const int top = open(box.File("").c_str(), O_RDONLY | O_DIRECTORY);
    RemoveDeepDirectory(top, 24);
    close(top);

    // SIGKILL in the middle of a write: the board's business aside, nothing is left.
    const pid_t pid = box.Start(CliCall{
        {"--virtual", "GAL16V8", "--real-time", "--type", "GAL16V8", "--yes", "write", jed}});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGKILL);
    EXPECT_EQ(box.Wait(pid).status, 128 + SIGKILL);
    ExpectNothingLeftBehind();
}

} // namespace
