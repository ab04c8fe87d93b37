// The profile: lookups without regard to case, writes that keep every other line, atomic
// replacement, the default place of the file, a profile in memory, and a file that cannot be
// read whole, which is never rewritten.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/profile.h"
#include "tests/support/engine_support.h"

namespace {

class ProfileTest : public EngineTest {
  protected:
    std::string Get(const char* section, const char* key, const char* fallback = "none",
                    int capacity = 64) {
        char out[64];
        GetProfileString(section, key, fallback, out, capacity);
        return out;
    }
};

TEST_F(ProfileTest, WriteKeepsEveryOtherLineAndNamesIgnoreCase) {
    const std::string before = "; my settings\n"
                               "[Other]\n"
                               "Window=1 2 3 4\n"
                               "\n"
                               "[MORVENIX]\n"
                               "port = 2\n"
                               "LPT1=0x3BC\n"
                               "\n"
                               "[Last]\n"
                               "x=y\n";
    WriteFileBytes(ProfilePath(), before);

    EXPECT_EQ(GetProfileInt("Morvenix", "Port", 1), 2u);
    EXPECT_EQ(Get("morvenix", "lpt1"), "0x3BC");
    EXPECT_EQ(Get("Morvenix", "Window"), "none") << "a key of another section";

    ASSERT_TRUE(WriteProfileString("Morvenix", "PORT", "0"));
    ASSERT_TRUE(WriteProfileString("Morvenix", "Window", "10 20 30 40"));
    ASSERT_TRUE(WriteProfileString("New", "Key", "v"));
    EXPECT_EQ(ReadFileBytes(ProfilePath()), "; my settings\n"
                                            "[Other]\n"
                                            "Window=1 2 3 4\n"
                                            "\n"
                                            "[MORVENIX]\n"
                                            "PORT=0\n"
                                            "LPT1=0x3BC\n"
                                            "Window=10 20 30 40\n"
                                            "\n"
                                            "[Last]\n"
                                            "x=y\n"
                                            "\n"
                                            "[New]\n"
                                            "Key=v\n");
    EXPECT_EQ(GetProfileInt("Morvenix", "Port", 1), 0u);
    EXPECT_EQ(Get("Morvenix", "Window"), "10 20 30 40");

    // Nothing but the file itself is left in the folder: the write went through a rename.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp().Path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(ProfileTest, IntegerValues) {
    struct Case {
        const char* value;
        UINT want;
    };
    const Case cases[] = {{"7", 7},  {"  12abc", 12}, {"-1", 0xFFFF},
                          {"+3", 3}, {"abc", 0},      {"", 0}};
    for (const Case& c : cases) {
        WriteProfileString("Morvenix", "Port", c.value);
        EXPECT_EQ(GetProfileInt("Morvenix", "Port", 5), c.want) << '"' << c.value << '"';
    }
    EXPECT_EQ(GetProfileInt("Morvenix", "Absent", 1), 1u);
}

TEST_F(ProfileTest, StringsAreCutToTheCapacity) {
    WriteProfileString("Morvenix", "Window", "65532 10 800 600");
    char out[8];
    EXPECT_EQ(GetProfileString("Morvenix", "Window", "", out, sizeof out), 7);
    EXPECT_EQ(std::string(out), "65532 1");
    EXPECT_EQ(GetProfileString("Morvenix", "Absent", "", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), "");
}

TEST_F(ProfileTest, WriteCreatesTheFolderAndTheDefaultPathFollowsTheEnvironment) {
    SetProfilePath(temp().File("a/b/win.ini"));
    ASSERT_TRUE(WriteProfileString("Morvenix", "Port", "1"));
    EXPECT_EQ(ReadFileBytes(temp().File("a/b/win.ini")), "[Morvenix]\nPort=1\n");

    SetProfilePath("");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = xdg ? xdg : "";
    setenv("XDG_CONFIG_HOME", temp().Path().c_str(), 1);
    EXPECT_EQ(ProfilePath(), temp().File("morvenix/win.ini"));
    setenv("XDG_CONFIG_HOME", "", 1);
    const char* home = std::getenv("HOME");
    EXPECT_EQ(ProfilePath(), std::string(home ? home : ".") + "/.config/morvenix/win.ini");
    if (xdg)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ProfileTest, AProfileInMemoryStartsFromTheFileAndNeverWritesIt) {
    const std::string file = "[Morvenix]\nLPT1=0x3BC\n";
    WriteFileBytes(ProfilePath(), file);
    MoveProfileToMemory(true);
    EXPECT_EQ(Get("Morvenix", "LPT1"), "0x3BC");
    ASSERT_TRUE(WriteProfileString("Morvenix", "Port", "2"));
    EXPECT_EQ(GetProfileInt("Morvenix", "Port", 0), 2u);
    EXPECT_EQ(ReadFileBytes(ProfilePath()), file);

    MoveProfileToMemory(false);
    EXPECT_EQ(Get("Morvenix", "LPT1"), "none");
    EXPECT_EQ(ReadFileBytes(ProfilePath()), file);
}

// A FIFO would block the read and a huge file would be cut: both give the fallbacks, and a
// write refuses to replace what it could not read.
TEST_F(ProfileTest, AProfileThatCannotBeReadWholeGivesFallbacksAndIsKept) {
    const std::string huge = "[Morvenix]\nPort=2\n" + std::string(2 << 20, ';');
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }},
        {"larger than any profile", [&](const std::string& p) { WriteFileBytes(p, huge); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ProfilePath());
        c.make(ProfilePath());
        EXPECT_EQ(GetProfileInt("Morvenix", "Port", 7), 7u);
        EXPECT_FALSE(WriteProfileString("Morvenix", "Port", "1"));
        MoveProfileToMemory(true);
        EXPECT_EQ(GetProfileInt("Morvenix", "Port", 7), 7u) << "an empty private profile";
        SetProfilePath(temp().File("win.ini"));
    }
    EXPECT_EQ(ReadFileBytes(ProfilePath()), huge);
}

} // namespace
