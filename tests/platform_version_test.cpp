// Version information read back from a file, and the program's own path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/shell.h"
#include "platform/version_block.h"
#include "tests/support/engine_support.h"

namespace {

class VersionTest : public EngineTest {};

TEST_F(VersionTest, BlockInAFileIsFoundAndQueried) {
    const std::string block = MakeVersionBlock({
        {"\\StringFileInfo\\040904E4\\FileDescription", "Morvenix"},
        {"\\StringFileInfo\\040904E4\\FileVersion", "0.31"},
        {"\\StringFileInfo\\040904E4\\LegalCopyright", ""},
    });
    const std::string path = temp().File("program");
    WriteFileBytes(path, std::string(1000, '\x7f') + block + std::string(50, '\0'));

    DWORD handle = 99;
    const DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    ASSERT_EQ(size, block.size());
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfo(path.c_str(), 0, size, data.data()));

    struct Case {
        const char* query;
        BOOL found;
        const char* value;
        UINT length;
    };
    const Case cases[] = {
        {"\\StringFileInfo\\040904E4\\FileDescription", TRUE, "Morvenix", 9},
        {"\\StringFileInfo\\040904E4\\FileVersion", TRUE, "0.31", 5},
        {"\\StringFileInfo\\040904E4\\LegalCopyright", TRUE, "", 0},
        {"\\StringFileInfo\\040904E4\\CompanyName", FALSE, nullptr, 0},
    };
    for (const Case& c : cases) {
        void* value = nullptr;
        UINT length = 77;
        EXPECT_EQ(VerQueryValue(data.data(), c.query, &value, &length), c.found) << c.query;
        if (!c.found) continue;
        EXPECT_STREQ(static_cast<const char*>(value), c.value);
        EXPECT_EQ(length, c.length) << c.query;
    }
}

TEST_F(VersionTest, FileWithoutABlockHasSizeZero) {
    const std::string path = temp().File("plain");
    WriteFileBytes(path, "no version information here");
    EXPECT_EQ(GetFileVersionInfoSize(path.c_str(), nullptr), 0u);
    EXPECT_EQ(GetFileVersionInfoSize(temp().File("absent").c_str(), nullptr), 0u);
    char buffer[16];
    EXPECT_FALSE(GetFileVersionInfo(path.c_str(), 0, sizeof buffer, buffer));
}

TEST_F(VersionTest, ModuleFileNameAndItsOverride) {
    char path[512];
    const int n = GetModuleFileName(0, path, sizeof path);
    EXPECT_GT(n, 0);
    EXPECT_NE(std::string(path).find("platform_version_test"), std::string::npos);
    engine::SetModuleFileName("/opt/morvenix/MORVENIX.EXE");
    EXPECT_EQ(GetModuleFileName(0, path, sizeof path), 26);
    EXPECT_STREQ(path, "/opt/morvenix/MORVENIX.EXE");
    EXPECT_EQ(GetModuleFileName(0, path, 8), 7);
    EXPECT_STREQ(path, "/opt/mo");
}

TEST_F(VersionTest, ShellOpenAsksTheResponderAndReportsAMissingFile) {
    EXPECT_EQ(ShellExecute(0, "open", temp().File("absent.htm").c_str(), nullptr, nullptr, 5), 2);
    std::string opened;
    engine::SetShellResponder([&](const std::string& op, const std::string& file) {
        opened = op + " " + file;
        return 42;
    });
    EXPECT_EQ(ShellExecute(0, "open", "/x/MORVENIX.htm", nullptr, nullptr, 5), 42);
    EXPECT_EQ(opened, "open /x/MORVENIX.htm");
}

} // namespace
