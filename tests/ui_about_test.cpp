// The About box's ways out and the resources every face of the program registers: the four
// templates, the menu and the program icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "notice/program.h"
#include "platform/engine.h"
#include "platform/win.h"
#include "tests/support/engine_support.h"
#include "ui/dialogs.h"
#include "notice/project.h"
#include "ui/resources.h"

namespace {

class About : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterResources();
        engine::SetModuleFileName(temp().File("no-such-program"));
    }
};

TEST_F(About, EveryWayOutEndsTheBoxWithResultZero) {
    const std::function<void(HWND)> ways[] = {
        [](HWND dlg) { engine::UserClick(dlg, IDCANCEL); }, // "Ok", the default button (Enter)
        [](HWND dlg) { engine::UserClose(dlg); },    // Escape, the close box
    };
    for (const auto& way : ways) {
        engine::SetDialogResponder(kAboutDialog, [&](HWND dlg) {
            EXPECT_EQ(engine::Control(dlg, IDCANCEL)->text, "Ok");
            EXPECT_TRUE(engine::Control(dlg, IDCANCEL)->style & BS_DEFPUSHBUTTON);
            way(dlg);
        });
        EXPECT_EQ(DialogBox(0, kAboutDialog, 0, ABOUTDLGPROC), 0);
    }
    EXPECT_TRUE(engine::MessageBoxLog().empty());
}

TEST_F(About, ResourcesAreRegisteredUnderTheirIds) {
    for (int id : {kMainDialog, kSignatureDialog, kAboutDialog, kProgramDialog}) {
        const DialogTemplate* tpl = FindDialogTemplate(id);
        ASSERT_NE(tpl, nullptr) << id;
        EXPECT_STREQ(tpl->font, "MS Sans Serif");
        EXPECT_EQ(tpl->pointSize, 8);
    }
    EXPECT_EQ(FindDialogTemplate(kMainDialog)->menu, kMainMenu);

    const MenuTemplate* menu = FindMenu(kMainMenu);
    ASSERT_NE(menu, nullptr);
    EXPECT_STREQ(menu->name, "mainmenu");
    std::string items;
    for (const MenuItemTemplate& item : menu->items)
        items += std::string(item.popup) + ":" + (item.text ? item.text : "-") + "=" +
                 std::to_string(item.command) + " ";
    EXPECT_EQ(items, "&File:&Load JEDEC=3 &File:&Save JEDEC=4 &File:-=0 &File:E&xit Program=2 "
              "&Device:&Program=13 "
                     "&Help:&Contents=900 &Help:-=0 &Help:&About..=999 ");

    const HICON icon = LoadIcon(0, kAppIcon);
    ASSERT_NE(icon, 0);
    const IconTemplate* picture = IconOfHandle(icon);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 32);
    EXPECT_EQ(picture->height, 32);
    ASSERT_EQ(picture->pixels.size(), 32u * 32u);
    for (uint8_t p : picture->pixels)
        EXPECT_LT(p, 16);
}

// A template as a resource script reads: the dialog's caption, place and frame, then one line
// per control with id, kind, text, place, size and the style words the layout names.
std::string Words(DWORD style, std::initializer_list<std::pair<DWORD, const char*>> words) {
    std::string s;
    for (const auto& [bits, word] : words)
        if ((style & bits) == bits) s += std::string(" ") + word;
    return s;
}
// `place`: the template's position is part of the layout (About and Program open where the
// platform puts them).
std::string Frame(const DialogTemplate& t, bool place = true) {
    return std::string(t.caption) + " " +
           (place ? std::to_string(t.x) + "," + std::to_string(t.y) + " " : std::string()) +
           std::to_string(t.cx) + "x" + std::to_string(t.cy) + " " + t.font + " " +
           std::to_string(t.pointSize) +
           Words(t.style, {{WS_POPUP, "popup"},
                           {WS_VISIBLE, "visible"},
                           {DS_MODALFRAME, "modal"},
                           {WS_CAPTION, "caption"},
                           {WS_SYSMENU, "sysmenu"},
                           {WS_THICKFRAME, "sizing"},
                           {WS_MINIMIZEBOX, "min"},
                           {WS_MAXIMIZEBOX, "max"}});
}
std::string Line(const ControlTemplate& c) {
    static const char* const kinds[] = {"static", "button", "combo", "edit", "icon"};
    std::string s = std::to_string(c.id) + " " + kinds[static_cast<int>(c.kind)] + " \"" + c.text +
                    "\" " + std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                    std::to_string(c.cx) + "x" + std::to_string(c.cy);
    switch (c.kind) {
    case ControlKind::Static:
        s += (c.style & 0x0F) == SS_CENTER ? " center" : " left";
        break;
    case ControlKind::Button:
        s += (c.style & 0x0F) == BS_DEFPUSHBUTTON ? " default" : " push";
        break;
    case ControlKind::ComboBox:
        s += (c.style & 0x0F) == CBS_DROPDOWNLIST ? " droplist" : " ?";
        s += Words(c.style, {{CBS_DISABLENOSCROLL | WS_VSCROLL, "scrollbar"}});
        break;
    case ControlKind::Edit:
        s += Words(c.style, {{ES_MULTILINE, "multiline"},
                             {WS_BORDER, "border"},
                             {WS_HSCROLL, "hscroll"},
                             {WS_VSCROLL, "vscroll"},
                             {ES_AUTOHSCROLL, "autoh"},
                             {ES_AUTOVSCROLL, "autov"},
                             {ES_WANTRETURN, "return"},
                             {ES_UPPERCASE, "upper"}});
        break;
    case ControlKind::Icon:
        break;
    }
    if (c.kind != ControlKind::Static && c.kind != ControlKind::Icon && (c.style & WS_TABSTOP))
        s += " tab";
    if (!(c.style & WS_VISIBLE)) s += " hidden";
    return s;
}
std::vector<std::string> Lines(const DialogTemplate& t, bool place = true) {
    std::vector<std::string> lines{Frame(t, place)};
    for (const ControlTemplate& c : t.controls)
        lines.push_back(Line(c));
    return lines;
}

TEST_F(About, TemplatesStandAsLaidOut) {
    const std::vector<std::string> main = {
        "Morvenix: minimal GAL and SPLD programmer 147,83 270x236 MS Sans Serif 8 popup visible "
        "caption sysmenu sizing min max",
        "-1 static \"Port:\" 4,7 20x8 left",
        "100 combo \"\" 23,5 53x38 droplist tab",
        "-1 static \"Type:\" 82,7 20x8 left",
        "101 combo \"\" 104,5 55x91 droplist tab",
        "3 button \"Load JEDEC\" 4,22 50x14 push tab",
        "4 button \"Save JEDEC\" 4,40 50x14 push tab",
        "5 button \"Read GAL\" 57,22 50x14 push tab",
        "6 button \"Write GAL\" 57,40 50x14 push tab",
        "12 button \"Verify GAL\" 110,22 50x14 push tab",
        "7 button \"Erase GAL\" 110,40 50x14 push tab",
        "10 button \"SECURITY\" 163,22 50x14 push tab",
        "8 button \"Write PES\" 163,4 50x14 push tab",
        "11 button \"ERASE ALL\" 163,40 50x14 push tab",
        "13 button \"Program\" 216,22 50x32 push tab",
        "102 edit \"\" 4,57 262x175 multiline border hscroll vscroll autoh autov return tab",
    };
    EXPECT_EQ(Lines(*FindDialogTemplate(kMainDialog)), main);

    const std::vector<std::string> program = {
        "Program 194x78 MS Sans Serif 8 popup visible modal caption sysmenu",
        "100 static \"\" 4,4 187x8 left",
        "103 static \"\" 4,16 187x8 left",
        "104 static \"\" 4,28 187x8 left",
        "99 static \"Pulse:\" 43,43 44x8 left",
        "102 combo \"\" 80,40 36x108 droplist scrollbar tab",
        "-1 static \"ms\" 117,43 10x8 left",
        "1 button \"OK\" 21,58 50x14 default tab",
        "2 button \"Cancel\" 124,58 50x14 push tab",
    };
    EXPECT_EQ(Lines(*FindDialogTemplate(kProgramDialog), false), program);

    // Field i: label 200 + i over edit 110 + i; labels D6 and D8 are wider, and their edits
    // sit one unit right of them. The ids are written out, as a resource script lists them:
    // they are what this test holds the template to.
    struct Field {
        const char* label;
        int labelX, editX;
    } fields[] = {{"B1", 4, 4},     {"B2", 19, 19},   {"B3", 34, 34},   {"B4", 49, 49},
                  {"D1", 64, 64},   {"D2", 79, 79},   {"D3", 94, 94},   {"D4", 109, 109},
                  {"D5", 124, 124}, {"D6", 138, 139}, {"D7", 154, 154}, {"D8", 168, 169}};
    std::vector<std::string> signature = {
        "Write PES 66,65 187x70 MS Sans Serif 8 popup visible modal caption sysmenu"};
    for (int i = 0; i < 12; ++i) {
        const Field& f = fields[i];
        const std::string width = (i == 9 || i == 11) ? "14" : "12";
        signature.push_back(std::to_string(200 + i) + " static \"" + f.label + "\" " +
                            std::to_string(f.labelX) + ",4 " + width + "x8 center");
        signature.push_back(std::to_string(110 + i) + " edit \"\" " + std::to_string(f.editX) +
                            ",14 14x12 border autoh upper tab");
    }
    // The summary line has room for a second line, where its parameters wrap.
    signature.push_back("100 static \"\" 5,30 177x18 left");
    signature.push_back("1 button \"Ok\" 78,50 50x14 default tab");
    signature.push_back("2 button \"Cancel\" 132,50 50x14 push tab");
    EXPECT_EQ(Lines(*FindDialogTemplate(kSignatureDialog)), signature);

    // The About box's own wording is free; the rows it fills, their places and the button
    // are not.
    const DialogTemplate& aboutBox = *FindDialogTemplate(kAboutDialog);
    const std::vector<std::string> about = Lines(aboutBox, false);
    EXPECT_EQ(about.front(), "About 236x122 MS Sans Serif 8 popup visible modal caption sysmenu");
    ASSERT_EQ(about.size(), 14u);
    for (const char* row : {"-1 icon \"1\" 4,4 18x20", "100 static \"Morvenix\" 29,6 73x8 left",
                            "-1 static \"Version\" 29,16 28x8 left",
                            "101 static \"" MORVENIX_VERSION "\" 56,16 23x8 left",
                            "2 button \"Ok\" 93,99 50x14 default tab"})
        EXPECT_NE(std::find(about.begin(), about.end(), row), about.end()) << row;
    struct Place {
        int id, x, y, cx, cy;
    };
    std::vector<Place> statics;
    for (const ControlTemplate& c : aboutBox.controls) {
        if (c.kind != ControlKind::Static) continue;
        // The two closing lines are centred across the whole box.
        EXPECT_EQ(c.style & 0x0F, c.y >= 61 ? SS_CENTER : SS_LEFT) << c.text;
        statics.push_back({c.id, c.x, c.y, c.cx, c.cy});
    }
    EXPECT_EQ(statics.size(), 11u); // 100, "Version", 101, 102, 104 and six fixed lines
    for (const Place want : {Place{102, 6, 26, 88, 8}, Place{104, 6, 61, 224, 10},
                             Place{-1, 6, 75, 224, 11}}) { // the last: the terms line
        EXPECT_NE(std::find_if(statics.begin(), statics.end(),
                               [&](const Place& p) {
                                   return p.id == want.id && p.x == want.x && p.y == want.y &&
                                          p.cx == want.cx && p.cy == want.cy;
                               }),
                  statics.end())
            << want.id << " at " << want.x << "," << want.y;
    }
}

TEST_F(About, MainWindowShowsTheProgramIconWhenMinimised) {
    engine::SetDialogResponder(kMainDialog, [](HWND dlg) {
        EXPECT_EQ(static_cast<HICON>(SendMessage(dlg, WM_QUERYDRAGICON, 0, 0)), appicon);
        engine::UserResize(dlg, 0, 0, SIZE_MINIMIZED);
        EXPECT_TRUE(engine::PaintDialog(dlg).iconDrawn);
        engine::UserResize(dlg, 400, 300, SIZE_RESTORED);
        EXPECT_TRUE(engine::PaintDialog(dlg).filledLightGray);
        engine::UserClose(dlg);
    });
    const uint16_t none[3] = {0, 0, 0};
    SetPrinterPortTable(none);
    EXPECT_EQ(WINMAIN(1, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_NE(appicon, 0);
}

} // namespace
