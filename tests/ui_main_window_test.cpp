// The main window through the whole program: start-up (port list, type list, power-down),
// the profile keys, resizing, Exit with its save question, Help and the About box.
#include "tests/ui_test_program.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/version_block.h"
#include "notice/project.h"
#include "notice/version_info.h"

namespace {

using namespace ui_test;

class MainWindow : public ProgramTest {
  protected:
    // The board answers at every address these tests list, so no port fails to open.
    void BoardEverywhere() {
        for (uint16_t base : {0x278, 0x3BC, 0xF8})
            recorder_.AlsoAt(base);
    }
};

TEST_F(MainWindow, PortListComesFromTheLptKeysOrTheBiosTable) {
    struct Case {
        const char* name;
        uint16_t bios[3];
        std::vector<std::pair<const char*, const char*>> keys; // value null: key absent
        std::vector<std::string> items;
        std::vector<LONG> data;
        int selection;
        int lpt;
    } cases[] = {
        // The stored index names no listed port: the first one listed is chosen instead.
        {"no Port key and only LPT1",
         {0x378, 0, 0},
         {{"Port", nullptr}},
         {"LPT1: 0378"},
         {0},
         0,
         0},
        {"hexadecimal address",
         {0x378, 0x278, 0},
         {{"LPT1", "0x3BC"}},
         {"LPT1: 03bc", "LPT2: 0278"},
         {0, 1},
         0,
         0},
        {"decimal address", {0x378, 0, 0}, {{"LPT1", "956"}}, {"LPT1: 03bc"}, {0}, 0, 0},
        {"a leading zero is octal", {0x378, 0, 0}, {{"LPT1", "0370"}}, {"LPT1: 00f8"}, {0}, 0, 0},
        {"zero hides a port the BIOS knows",
         {0x378, 0x278, 0x3BC},
         {{"LPT2", "0"}, {"Port", "2"}},
         {"LPT1: 0378", "LPT3: 03bc"},
         {0, 2},
         1,
         2},
        {"a text without digits hides it too",
         {0x378, 0x278, 0},
         {{"LPT2", "none"}},
         {"LPT1: 0378"},
         {0},
         0,
         0},
        {"an empty value takes the BIOS address",
         {0, 0, 0x3BC},
         {{"LPT3", ""}, {"Port", "2"}},
         {"LPT3: 03bc"},
         {2},
         0,
         2},
        {"an address the BIOS lacks",
         {0, 0, 0},
         {{"LPT2", "0x278"}, {"Port", "1"}},
         {"LPT2: 0278"},
         {1},
         0,
         1},
        {"an index outside the table", {0x378, 0, 0}, {{"Port", "7"}}, {"LPT1: 0378"}, {0}, 0, 0},
        {"a stored port that is gone",
         {0, 0x278, 0x3BC},
         {{"Port", "0"}},
         {"LPT2: 0278", "LPT3: 03bc"},
         {1, 2},
         0,
         1},
        {"no port at all", {0, 0, 0}, {}, {}, {}, -1, 0},
    };
    BoardEverywhere();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPrinterPortTable(c.bios);
        for (const char* key : {"Port", "LPT1", "LPT2", "LPT3"})
            WriteProfileString(progname, key, nullptr);
        WriteProfileString(progname, "Port", "0");
        for (const auto& [key, value] : c.keys)
            WriteProfileString(progname, key, value);
        Run([&](HWND dlg) {
            const engine::ControlState& list = Item(dlg, kPortList);
            std::vector<std::string> texts;
            std::vector<LONG> data;
            for (const auto& [text, item] : list.items) {
                texts.push_back(text);
                data.push_back(item);
            }
            EXPECT_EQ(texts, c.items);
            EXPECT_EQ(data, c.data);
            EXPECT_EQ(list.selection, c.selection);
            EXPECT_EQ(lpt, c.lpt);
            // A port chosen at start is stored at once, so the next start finds it.
            if (c.selection >= 0) {
                EXPECT_EQ(Profile("Port"), std::to_string(c.lpt));
            }
            engine::UserClose(dlg);
        });
    }
}

// An I/O address has 16 bits: a value past them is refused by name, never cut to an address
// the user did not write, and that port is left out.
TEST_F(MainWindow, APortAddressPast16BitsIsRefusedAndLeftOut) {
    BoardEverywhere();
    const uint16_t bios[3] = {0x378, 0x278, 0};
    for (const char* value : {"0x10378", "99999999999", "-1"}) {
        SCOPED_TRACE(value);
        SetPrinterPortTable(bios);
        WriteProfileString(progname, "Port", "0");
        WriteProfileString(progname, "LPT1", value);
        MessageBoxScript boxes{IDOK};
        Run([&](HWND dlg) {
            const engine::ControlState& list = Item(dlg, kPortList);
            ASSERT_EQ(list.items.size(), 1u);
            EXPECT_EQ(list.items[0].first, "LPT2: 0278");
            EXPECT_EQ(lptport[0], 0);
            engine::UserClose(dlg);
        });
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                     "LPT1=" + std::string(value) +
                                     " in WIN.INI is no port address (it needs more than 16 "
                                     "bits): the port is left out"});
    }
    WriteProfileString(progname, "LPT1", nullptr);
}

TEST_F(MainWindow, PortIsWrittenAtStartAndOnEverySelection) {
    BoardEverywhere();
    const uint16_t table[3] = {0x378, 0x278, 0};
    SetPrinterPortTable(table);
    WriteProfileString(progname, "Port", nullptr);
    Run([&](HWND dlg) {
        // The default index 1 names LPT2, which is listed: it is stored at once.
        EXPECT_EQ(Item(dlg, kPortList).selection, 1);
        EXPECT_EQ(Profile("Port"), "1");
        engine::UserSelect(dlg, kPortList, 0);
        EXPECT_EQ(lpt, 0);
        EXPECT_EQ(Profile("Port"), "0");
        engine::UserClose(dlg);
    });
}

TEST_F(MainWindow, StartPowersTheBoardDownIntoItsRestingState) {
    port = 0x00; // the shadows as the program starts
    control = 0x04;
    Run([&](HWND dlg) {
        // Once for the port selection, once more on its own; VPP goes off before VCC.
        const std::vector<std::string> want = {"C0C", "D7E", "D7F", "C0E", "C06", "C06",
                                               "C0E", "D7F", "D7F", "C0E", "C06", "C06"};
        EXPECT_EQ(Writes(), want);
        const board::Lines lines = board_.CurrentLines();
        EXPECT_FALSE(lines.vcc);
        EXPECT_FALSE(lines.vpp);
        EXPECT_TRUE(board_.Rules().empty()) << board_.RulesText();
        engine::UserClose(dlg);
    });
}

TEST_F(MainWindow, TypeListHoldsTheSixTypesInTableOrderWithNoSelection) {
    Run([&](HWND dlg) {
        const engine::ControlState& list = Item(dlg, kTypeList);
        ASSERT_EQ(list.items.size(), 6u);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(list.items[k].first, galinfo[k + 1].name);
            EXPECT_EQ(list.items[k].second, k + 1);
        }
        EXPECT_EQ(list.selection, -1);
        EXPECT_EQ(gal, UNKNOWN);
        engine::UserSelect(dlg, kTypeList, 2);
        EXPECT_EQ(gal, GAL22V10);
        engine::UserSelect(dlg, kTypeList, -1);
        EXPECT_EQ(gal, UNKNOWN);
        engine::UserClose(dlg);
    });
}

// The editor's distances to the four edges of the client area.
RECT Margins(HWND dlg) {
    const RECT c = engine::Dialog(dlg)->client;
    const RECT e = engine::Control(dlg, kEditor)->rect;
    return RECT{static_cast<int16_t>(e.left - c.left), static_cast<int16_t>(e.top - c.top),
                static_cast<int16_t>(c.right - e.right), static_cast<int16_t>(c.bottom - e.bottom)};
}

TEST_F(MainWindow, WindowPlaceIsStoredUnsignedAndRestored) {
    RECT place{}, margins{};
    WriteProfileString(progname, "Window", "65532 10 400 300");
    Run([&](HWND dlg) {
        place = engine::Dialog(dlg)->window;
        margins = Margins(dlg);
        engine::UserClose(dlg);
    });
    EXPECT_EQ(place.left, -4);
    EXPECT_EQ(place.top, 10);
    EXPECT_EQ(place.right, 400);
    EXPECT_EQ(place.bottom, 300);
    EXPECT_EQ(Profile("Window"), "65532 10 400 300");

    // The margins are measured on the template's layout before the window moves, and the
    // restored size is filled with them. The restored run comes first because a window
    // opened earlier in the same process would have left its margins behind.
    RECT templateMargins{};
    WriteProfileString(progname, "Window", nullptr);
    Run([&](HWND dlg) {
        templateMargins = Margins(dlg);
        engine::UserClose(dlg);
    });
    EXPECT_EQ(margins.left, templateMargins.left);
    EXPECT_EQ(margins.top, templateMargins.top);
    EXPECT_EQ(margins.right, templateMargins.right);
    EXPECT_EQ(margins.bottom, templateMargins.bottom);
    EXPECT_GT(templateMargins.right, 0);
}

TEST_F(MainWindow, WindowValueWithFewerThanFourNumbersIsIgnored) {
    RECT templatePlace{};
    WriteProfileString(progname, "Window", nullptr);
    Run([&](HWND dlg) {
        templatePlace = engine::Dialog(dlg)->window;
        engine::UserClose(dlg);
    });
    WriteProfileString(progname, "Window", "10 20 30");
    Run([&](HWND dlg) {
        const RECT r = engine::Dialog(dlg)->window;
        EXPECT_EQ(r.left, templatePlace.left);
        EXPECT_EQ(r.top, templatePlace.top);
        EXPECT_EQ(r.right, templatePlace.right);
        EXPECT_EQ(r.bottom, templatePlace.bottom);
        engine::UserClose(dlg);
    });
}

TEST_F(MainWindow, WindowClosedMinimisedOrMaximisedStoresItsNormalPlace) {
    for (WPARAM how : {SIZE_MINIMIZED, SIZE_MAXIMIZED}) {
        SCOPED_TRACE(how);
        WriteProfileString(progname, "Window", "100 50 600 500");
        Run([&](HWND dlg) {
            engine::UserResize(dlg, 1200, 900, how);
            engine::UserClose(dlg);
        });
        EXPECT_EQ(Profile("Window"), "100 50 600 500");
    }
}

TEST_F(MainWindow, EditorKeepsItsMarginsWhenTheWindowIsResized) {
    Run([&](HWND dlg) {
        const RECT client0 = engine::Dialog(dlg)->client;
        const RECT edit0 = Item(dlg, kEditor).rect;
        const int right = client0.right - edit0.right, bottom = client0.bottom - edit0.bottom;
        for (auto [w, h, how] :
             {std::tuple{800, 700, SIZE_RESTORED}, std::tuple{1000, 900, SIZE_MAXIMIZED},
              std::tuple{300, 250, SIZE_RESTORED}}) {
            engine::UserResize(dlg, w, h, how);
            const RECT e = Item(dlg, kEditor).rect;
            EXPECT_EQ(e.left, edit0.left);
            EXPECT_EQ(e.top, edit0.top);
            EXPECT_EQ(e.right, w - right);
            EXPECT_EQ(e.bottom, h - bottom);
        }
        // Minimised, the client area is empty: the editor is left as it was.
        const RECT before = Item(dlg, kEditor).rect;
        engine::UserResize(dlg, 0, 0, SIZE_MINIMIZED);
        const RECT after = Item(dlg, kEditor).rect;
        EXPECT_EQ(after.right - after.left, before.right - before.left);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
        engine::UserClose(dlg);
    });
}

TEST_F(MainWindow, ExitAsksOnlyForAChangedMapAndClosesOnlyWhenAllowed) {
    struct Case {
        const char* name;
        const char* typed; // null: the map is not changed
        std::vector<int> answers;
        std::optional<std::string> saveAs; // the save dialog's answer
        bool closes;
        std::vector<std::string> texts;
    } cases[] = {
        {"unchanged", nullptr, {}, std::nullopt, true, {}},
        {"changed, No", "*", {IDNO}, std::nullopt, true, {"JEDEC fuse map changed, save ?"}},
        {"changed, Cancel",
         "*",
         {IDCANCEL},
         std::nullopt,
         false,
         {"JEDEC fuse map changed, save ?"}},
        {"changed, Yes, save cancelled",
         "*",
         {IDYES},
         std::nullopt,
         false,
         {"JEDEC fuse map changed, save ?"}},
        {"changed to empty, Yes",
         "",
         {IDYES, IDOK},
         std::nullopt,
         false,
         {"JEDEC fuse map changed, save ?", "Nothing to save"}},
        {"changed, Yes, saved",
         "*",
         {IDYES},
         std::string("saved.jed"),
         true,
         {"JEDEC fuse map changed, save ?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::string> chosen;
        if (c.saveAs) chosen = temp().File(*c.saveAs);
        engine::SetFileDialogResponder([chosen](const engine::FileDialogCall&) { return chosen; });
        MessageBoxScript boxes;
        for (int a : c.answers)
            boxes.Push(a);
        Run([&](HWND dlg) {
            if (c.typed) engine::UserType(dlg, kEditor, c.typed);
            engine::UserClose(dlg);
            EXPECT_EQ(engine::Dialog(dlg)->ended, c.closes);
            EXPECT_EQ(boxes.Texts(), c.texts);
            if (!engine::Dialog(dlg)->ended) {
                EXPECT_EQ(engine::Control(dlg, kEditor)->modified, true);
                boxes.Push(IDNO);
                engine::UserMenu(dlg, IDCANCEL); // "E&xit Program"
            }
        });
        if (!c.texts.empty()) {
            EXPECT_EQ(Boxes().front().flags, 0x23u);
            EXPECT_EQ(Boxes().front().caption, "Morvenix");
            EXPECT_EQ(Beeps().front(), 0x20u);
        }
        if (c.saveAs) {
            EXPECT_EQ(ReadFileBytes(temp().File(*c.saveAs)), "\x02*\x03"
                                                             "002F");
        }
    }
}

TEST_F(MainWindow, HelpOpensThePageNamedAfterTheProgramFile) {
    struct Case {
        const char* program;
        const char* page;
    } cases[] = {
        {"morvenix", "morvenix.htm"},
        {"MORVENIX.EXE", "MORVENIX.htm"},
        {"tool.Exe", "tool.htm"},
        {"a.exe.bak", "a.exe.bak.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        engine::SetModuleFileName(temp().File(c.program));
        std::vector<std::pair<std::string, std::string>> opened;
        engine::SetShellResponder([&](const std::string& op, const std::string& file) {
            opened.emplace_back(op, file);
            return 42;
        });
        Run([&](HWND dlg) {
            engine::UserMenu(dlg, kCmdHelp);
            engine::UserClose(dlg);
        });
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].first, "open");
        EXPECT_EQ(opened[0].second, temp().File(c.page));
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(MainWindow, HelpWithoutItsPageSaysFileNotFound) {
    engine::SetModuleFileName(temp().File("morvenix"));
    MessageBoxScript boxes{IDOK};
    Run([&](HWND dlg) {
        engine::UserMenu(dlg, kCmdHelp);
        engine::UserClose(dlg);
    });
    ASSERT_EQ(Boxes().size(), 1u);
    const engine::MessageBoxCall box = Boxes()[0];
    EXPECT_EQ(box.text, temp().File("morvenix.htm"));
    EXPECT_EQ(box.caption, "File not found");
    EXPECT_EQ(box.flags, 0x30u);
    EXPECT_TRUE(Beeps().empty());
}

// A version block as the platform reads it: magic, byte count, (path, value) pairs.
std::string VersionBlock(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string body;
    for (const auto& [path, value] : entries) {
        body += path;
        body += '\0';
        body += value;
        body += '\0';
    }
    body += '\0';
    std::string block;
    for (unsigned char b : kVersionMagicMasked)
        block += static_cast<char>(b ^ kVersionMagicMask);
    for (int i = 0; i < 4; ++i)
        block += static_cast<char>(body.size() >> (8 * i));
    return block + body;
}

TEST_F(MainWindow, AboutBoxShowsTheVersionInformationOrItsOwnTexts) {
    const std::string ours(reinterpret_cast<const char*>(kVersionBlock), kVersionBlockSize);
    const std::string path = "\\StringFileInfo\\040904E4\\";
    struct Case {
        const char* name;
        std::optional<std::string> file; // nothing: the running test program itself
        const char* description;
        const char* version;
        const char* notice;
    } cases[] = {
        {"the program's own block", "ELF-ish bytes" + ours + "more bytes", "Morvenix",
         MORVENIX_VERSION, "(C) 2026 Morvenix team"},
        {"the block linked into this executable", std::nullopt, "Morvenix", MORVENIX_VERSION,
         "(C) 2026 Morvenix team"},
        {"no version information", std::string("just bytes\n"), "Morvenix", MORVENIX_VERSION,
         "(C) 2026 Morvenix team"},
        {"an empty value keeps the template's text",
         VersionBlock({{path + "FileDescription", "Other"},
                       {path + "FileVersion", ""},
                       {path + "LegalCopyright", "Notice"}}),
         "Other", MORVENIX_VERSION, "Notice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) {
            WriteFileBytes(temp().File("program"), *c.file);
            engine::SetModuleFileName(temp().File("program"));
        } else {
            engine::SetModuleFileName("");
        }
        int shown = 0;
        engine::SetDialogResponder(kAboutDialog, [&](HWND about) {
            ++shown;
            EXPECT_EQ(engine::Dialog(about)->caption, "About");
            EXPECT_EQ(engine::Control(about, 100)->text, c.description);
            EXPECT_EQ(engine::Control(about, 101)->text, c.version);
            EXPECT_EQ(engine::Control(about, 102)->text, c.notice);
            engine::UserClick(about, 2);
        });
        Run([&](HWND dlg) {
            engine::UserMenu(dlg, kCmdAbout);
            engine::UserClose(dlg);
        });
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(Boxes().empty());
    }
}

} // namespace
