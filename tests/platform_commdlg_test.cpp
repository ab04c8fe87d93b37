// The file dialogs on a responder: the call they describe, the default extension, names the
// dialog refuses, and filter matching.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/commdlg.h"
#include "platform/engine.h"
#include "tests/support/engine_support.h"

namespace {

constexpr char kFilter[] = "JEDEC files (*.jed)\0*.jed;*.JED\0All files (*.*)\0*.*\0";

class CommdlgTest : public EngineTest {
  protected:
    char file[256] = "";
    OPENFILENAME Settings(DWORD flags) {
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = kFilter;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrTitle = "Load JEDEC";
        ofn.lpstrDefExt = "jed";
        ofn.Flags = flags;
        return ofn;
    }
    void Choose(std::optional<std::string> path) {
        engine::SetFileDialogResponder([path](const engine::FileDialogCall&) { return path; });
    }
};

TEST_F(CommdlgTest, CallDescribesTheDialogAndTheDefaultExtensionIsAdded) {
    Choose(temp().File("chip"));
    OPENFILENAME ofn = Settings(OFN_OVERWRITEPROMPT);
    ASSERT_TRUE(GetSaveFileName(&ofn));
    const std::string want = temp().File("chip.jed");
    EXPECT_EQ(std::string(file), want);
    EXPECT_EQ(ofn.nFileOffset, temp().Path().size() + 1);
    EXPECT_EQ(ofn.nFileExtension, want.size() - 3);

    const engine::FileDialogCall& call = engine::FileDialogLog().back();
    EXPECT_TRUE(call.save);
    EXPECT_EQ(call.title, "Load JEDEC");
    EXPECT_EQ(call.defaultExtension, "jed");
    ASSERT_EQ(call.filters.size(), 2u);
    EXPECT_EQ(call.filters[0].first, "JEDEC files (*.jed)");
    EXPECT_EQ(call.filters[0].second, "*.jed;*.JED");
    EXPECT_EQ(call.filters[1].second, "*.*");

    Choose(temp().File("chip.txt"));
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(file), temp().File("chip.txt")) << "an extension of its own stays";
}

TEST_F(CommdlgTest, RefusedAndCancelledNamesLeaveTheBufferAlone) {
    WriteFileBytes(temp().File("there.jed"), "x");
    struct Case {
        std::optional<std::string> chosen;
        DWORD flags;
        bool save;
        BOOL want;
    };
    const Case cases[] = {
        {temp().File("there.jed"), OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, false, TRUE},
        {temp().File("absent.jed"), OFN_FILEMUSTEXIST, false, FALSE},
        {temp().File("absent.jed"), OFN_PATHMUSTEXIST, false, TRUE},
        {temp().File("no/where.jed"), OFN_PATHMUSTEXIST, true, FALSE},
        {temp().File("absent.jed"), OFN_FILEMUSTEXIST, true, TRUE}, // save: a new file
        {std::nullopt, 0, false, FALSE},
    };
    for (const Case& c : cases) {
        std::strcpy(file, "");
        Choose(c.chosen);
        OPENFILENAME ofn = Settings(c.flags);
        EXPECT_EQ(c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn), c.want)
            << c.chosen.value_or("cancel");
        if (!c.want) {
            EXPECT_STREQ(file, "");
        }
    }

    Choose(temp().File("there.jed"));
    OPENFILENAME small = Settings(0);
    small.nMaxFile = 8;
    EXPECT_FALSE(GetOpenFileName(&small)) << "the name does not fit";
}

TEST_F(CommdlgTest, UnansweredDialogCancels) {
    std::string told;
    engine::SetUnansweredHandler([&](const std::string& what) { told = what; });
    OPENFILENAME ofn = Settings(0);
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_NE(told.find("Load JEDEC"), std::string::npos);
}

TEST(FilterMatchesTest, PatternsIgnoreCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool want;
    };
    const Case cases[] = {
        {"*.jed;*.JED", "a.jed", true},    {"*.jed;*.JED", "B.Jed", true},
        {"*.jed", "a.jedx", false},        {"*.jed", "jed", false},
        {"*.*", "README", true},           {"*.*", "a.b.c", true},
        {"gal??.jed", "GAL16.JED", true},  {"gal??.jed", "gal1.jed", false},
        {"*.htm; *.html", "x.HTML", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterMatches(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
}

} // namespace
