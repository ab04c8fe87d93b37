// The one file replacer: what a replaced file keeps (its links, its mode, its other names),
// what is never replaced (read-only files, directories, FIFOs), and that no temporary file
// outlives a replacement, whether it succeeded or failed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/replace_file.h"
#include "tests/support/engine_support.h"

namespace {

namespace fs = std::filesystem;

struct stat StatOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

// Every name in the directory, so that a temporary file left behind shows.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplaceFileTest, AReplacedFileKeepsItsLinksModeAndOtherNames) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make; // what stands at "save" before
        std::string written;                      // the file that must get the new bytes
        unsigned mode;                            // its mode afterwards
        std::vector<std::string> names;           // the directory afterwards
    };
    const auto file = [](const TempDir& d, const char* name, unsigned mode) {
        WriteFileBytes(d.File(name), "old");
        chmod(d.File(name).c_str(), mode);
    };
    const mode_t mask = umask(022);
    const std::vector<Case> cases = {
        {"new file", [](const TempDir&) {}, "save", 0644, {"save"}},
        {"mode 600 kept", [&](const TempDir& d) { file(d, "save", 0600); }, "save", 0600, {"save"}},
        {"mode 755 kept", [&](const TempDir& d) { file(d, "save", 0755); }, "save", 0755, {"save"}},
        {"relative link followed",
         [&](const TempDir& d) {
             file(d, "real", 0640);
             fs::create_symlink("real", d.File("save"));
         },
         "real",
         0640,
         {"real", "save"}},
        {"chain of links, one absolute",
         [&](const TempDir& d) {
             file(d, "real", 0600);
             fs::create_symlink(d.File("real"), d.File("middle"));
             fs::create_symlink("middle", d.File("save"));
         },
         "real",
         0600,
         {"middle", "real", "save"}},
        {"dangling link makes its target",
         [](const TempDir& d) { fs::create_symlink("real", d.File("save")); },
         "real",
         0644,
         {"real", "save"}},
        {"hard link: both names see the new bytes",
         [&](const TempDir& d) {
             file(d, "save", 0600);
             fs::create_hard_link(d.File("save"), d.File("other"));
         },
         "other",
         0600,
         {"other", "save"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        const ino_t before = StatOf(dir.File(c.written)).st_ino;
        std::string error;
        ASSERT_TRUE(ReplaceFile(dir.File("save"), "new bytes", &error)) << error;
        EXPECT_EQ(ReadFileBytes(dir.File(c.written)), "new bytes");
        EXPECT_EQ(StatOf(dir.File(c.written)).st_mode & 07777, c.mode);
        EXPECT_EQ(Names(dir.Path()), c.names);
        for (const std::string& name : c.names) {
            if (fs::is_symlink(dir.File(name))) {
                EXPECT_EQ(ReadFileBytes(dir.File(name)), "new bytes") << name << " still links";
            }
        }
        if (fs::hard_link_count(dir.File(c.written)) > 1) {
            EXPECT_EQ(StatOf(dir.File(c.written)).st_ino, before) << "the same file, in place";
        }
    }
    umask(mask);
}

TEST(ReplaceFileTest, WhatMayNotBeReplacedIsKeptAndSaysWhy) {
    TempDir dir;
    WriteFileBytes(dir.File("readonly"), "old");
    chmod(dir.File("readonly").c_str(), 0444);
    WriteFileBytes(dir.File("owner-read"), "old");
    chmod(dir.File("owner-read").c_str(), 0400);
    fs::create_directory(dir.File("folder"));
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    fs::create_symlink("readonly", dir.File("link"));
    struct Case {
        std::string path;
        std::string says;
    };
    // Root may write any file, but a mode without any write bit is honoured for root too.
    const Case cases[] = {
        {dir.File("readonly"), "it is read-only (mode 444)"},
        {dir.File("owner-read"), "it is read-only (mode 400)"},
        {dir.File("link"), "it is read-only (mode 444)"},
        {dir.File("folder"), "it is a directory"},
        {dir.File("fifo"), "it is not a regular file"},
        {dir.File("missing/save"), "cannot create a file in " + dir.File("missing")},
        {"", "no file name"},
    };
    const std::vector<std::string> before = Names(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(ReplaceFile(c.path, "new", &error));
        EXPECT_EQ(error.substr(0, c.says.size()), c.says);
    }
    EXPECT_EQ(ReadFileBytes(dir.File("readonly")), "old");
    EXPECT_TRUE(fs::is_fifo(dir.File("fifo")));
    EXPECT_EQ(Names(dir.Path()), before) << "nothing added, nothing replaced";
}

TEST(ReplaceFileTest, AFailedReplacementLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir.File("save");
    WriteFileBytes(path, "old");
    std::string error;

    int fd = BeginReplace(path, &error);
    ASSERT_GE(fd, 0) << error;
    EXPECT_TRUE(WriteReplacement(fd, "new", 3));
    SpoilReplacement(fd);
    EXPECT_FALSE(FinishReplace(fd, &error));
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"save"});

    fd = BeginReplace(path, &error);
    AbandonReplace(fd);
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"save"});

    // Two replacements of one file at once have temporaries of their own; the last to finish
    // wins, whole.
    const int first = BeginReplace(path, &error);
    const int second = BeginReplace(path, &error);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(Names(dir.Path()).size(), 3u);
    EXPECT_TRUE(WriteReplacement(first, "first", 5));
    EXPECT_TRUE(WriteReplacement(second, "second", 6));
    EXPECT_TRUE(FinishReplace(first, &error));
    EXPECT_TRUE(FinishReplace(second, &error));
    EXPECT_EQ(ReadFileBytes(path), "second");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"save"});

    // A name at the length limit still has room for its temporary.
    const std::string longest = dir.File(std::string(255, 'n'));
    EXPECT_TRUE(ReplaceFile(longest, "x", &error)) << error;
    EXPECT_EQ(ReadFileBytes(longest), "x");
}

// A file with another name is overwritten in place; on a disk too full for it to grow there,
// the other name keeps its old content whole rather than the new one cut short. The disk is a
// small tmpfs of a child's own, which needs the privilege to mount (root, say).
TEST(ReplaceFileTest, AFullDiskNeverLeavesAnotherNameHalfOverwritten) {
    TempDir dir;
    const std::string disk = dir.File("disk"), saved = disk + "/save", other = disk + "/other";
    fs::create_directory(disk);
    const std::string old(100, 'o'), fresh(3 * 4096, 'n');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
            _exit(77);
        WriteFileBytes(saved, old);
        link(saved.c_str(), other.c_str());
        // Filled to the last page, then room made for the new content exactly once: the
        // temporary file takes it, and the old file cannot grow.
        const std::string filler = disk + "/filler";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string page(4096, 'f');
        off_t size = 0;
        while (write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size()))
            size += 4096;
        if (ftruncate(fd, size - static_cast<off_t>(fresh.size())) != 0) _exit(3);
        close(fd);
        std::string error;
        const bool replaced = ReplaceFile(saved, fresh, &error);
        const std::string seen = ReadFileBytes(other);
        // Either outcome keeps every name whole: replaced, or told and left as it was.
        const bool whole = replaced ? ReadFileBytes(saved) == fresh : ReadFileBytes(saved) == old;
        _exit(whole && (seen == old || seen == fresh) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no privilege to mount a small file system";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a name of the file was left half overwritten";
}

} // namespace

// Temporaries of a killed replacer are removed; one still locked by a live replacer, one newer
// than the caller's lock, and files of another naming stay.
TEST(ReplaceFileTest, OnlyStaleTemporariesOfTheReplacersOwnNamingAreRemoved) {
    TempDir dir;
    const std::string target = dir.File("chip.txt");
    WriteFileBytes(target, "type GAL16V8\n");
    const auto make = [&](const char* name, time_t when) {
        const std::string path = dir.File(name);
        WriteFileBytes(path, "type GAL16V8\n");
        const struct timespec times[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    };
    const time_t now = time(nullptr);
    const std::string stale = make(".chip.txt.Ab12Cd", now - 3600);
    const std::string locked = make(".chip.txt.Xy34Zw", now - 3600);
    const std::string newer = make(".chip.txt.Qr56St", now + 3600);
    const std::string longer = make(".chip.txt.Ab12Cde", now - 3600);
    const std::string other = make(".other.txt.Ab12Cd", now - 3600);
    const int holder = open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(RemoveStaleReplacements(target, now), 1);
    close(holder);
    EXPECT_FALSE(std::filesystem::exists(stale));
    for (const std::string& kept : {locked, newer, longer, other, target})
        EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
}
