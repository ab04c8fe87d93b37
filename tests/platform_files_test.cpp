// The _l file calls: a save replaces the old file only when every byte was written, and only
// regular files are opened for reading, never waiting on a FIFO or a device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/read_file.h"
#include "tests/support/engine_support.h"

namespace {

class FilesTest : public EngineTest {
  protected:
    // Writes `text` to path through _lcreat/_lwrite/_lclose; the result of _lclose.
    HFILE Save(const std::string& path, const std::string& text) {
        HFILE f = _lcreat(path.c_str(), 0);
        EXPECT_NE(f, HFILE_ERROR);
        if (f == HFILE_ERROR) return HFILE_ERROR;
        _lwrite(f, text.data(), static_cast<UINT>(text.size()));
        return _lclose(f);
    }
    int Entries() {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp().Path())) {
            (void)entry;
            ++n;
        }
        return n;
    }
};

TEST_F(FilesTest, ShortWriteKeepsTheOldFileAndAGoodOneReplacesIt) {
    const std::string path = temp().File("map.jed");
    WriteFileBytes(path, "old contents");

    InjectWriteLimit(4);
    HFILE f = _lcreat(path.c_str(), 0);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lwrite(f, "new contents", 12), 4);
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
    EXPECT_EQ(ReadFileBytes(path), "old contents");
    EXPECT_EQ(Entries(), 1) << "the temporary file is gone";

    InjectWriteLimit(-1);
    EXPECT_EQ(Save(path, std::string("\x02"
                                     "ABC\x03"
                                     "00CB",
                                     9)),
              0);
    EXPECT_EQ(ReadFileBytes(path), std::string("\x02"
                                               "ABC\x03"
                                               "00CB",
                                               9));
    EXPECT_EQ(Save(temp().File("new.jed"), "x"), 0);
    EXPECT_EQ(ReadFileBytes(temp().File("new.jed")), "x");
    EXPECT_EQ(Entries(), 2);
}

TEST_F(FilesTest, CreateFailsWhereNoFileCanBeMade) {
    EXPECT_EQ(_lcreat(temp().File("missing/map.jed").c_str(), 0), HFILE_ERROR);
    EXPECT_EQ(_lcreat(temp().Path().c_str(), 0), HFILE_ERROR) << "a folder";
    if (geteuid() != 0) { // root writes anywhere
        const std::string locked = temp().File("locked");
        mkdir(locked.c_str(), 0555);
        EXPECT_EQ(_lcreat((locked + "/map.jed").c_str(), 0), HFILE_ERROR);
    }
}

TEST_F(FilesTest, ReadsAndReadFailure) {
    const std::string path = temp().File("in.jed");
    WriteFileBytes(path, "0123456789");
    EXPECT_EQ(_lopen(temp().File("absent").c_str(), OF_READ), HFILE_ERROR);

    char buffer[16];
    HFILE f = _lopen(path.c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_lread(f, buffer, 4), 4);
    EXPECT_EQ(_lread(f, buffer, 16), 6);
    EXPECT_EQ(_lread(f, buffer, 16), 0);
    EXPECT_EQ(_lclose(f), 0);

    f = _lopen(path.c_str(), OF_READ);
    InjectReadFailure(true);
    EXPECT_EQ(_lread(f, buffer, 16), static_cast<UINT>(HFILE_ERROR));
    InjectReadFailure(false);
    EXPECT_EQ(_lread(f, buffer, 16), 10);
    _lclose(f);
}

// Each of these would block the open, never end or fail only after the open; all are refused
// at once, with the reason for a program that can say more.
TEST_F(FilesTest, OnlyRegularFilesAreOpenedForReading) {
    const std::string fifo = temp().File("fifo.jed");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {fifo, "is a named pipe (FIFO)"},
        {"/dev/zero", "is a character device"},
        {temp().Path(), "is a directory"},
        {temp().File("absent"), "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(_lopen(c.path.c_str(), OF_READ), HFILE_ERROR);
        EXPECT_EQ(LastFileError(), c.reason);
    }
    // A read limit plus one tells a file that goes on from one that ends there.
    WriteFileBytes(temp().File("ten"), "0123456789");
    std::string bytes, error;
    ASSERT_TRUE(ReadRegularFile(temp().File("ten"), 4, &bytes, &error));
    EXPECT_EQ(bytes, "0123");
    ASSERT_TRUE(ReadRegularFile(temp().File("ten"), 11, &bytes, &error));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_FALSE(ReadRegularFile("/proc/self/mem", 11, &bytes, &error));
    EXPECT_EQ(error, "Input/output error");
}

} // namespace
