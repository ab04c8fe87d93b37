// The About box's ways out and the resources every face of the program registers: the four
// templates, the menu and the program icon.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device/globals.h"
#include "platform/engine.h"
#include "platform/win.h"
#include "tests/support/engine_support.h"
#include "ui/dialogs.h"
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
        [](HWND dlg) { engine::UserClick(dlg, 2); }, // "Ok", the default button (Enter)
        [](HWND dlg) { engine::UserClose(dlg); },    // Escape, the close box
    };
    for (const auto& way : ways) {
        engine::SetDialogResponder(kAboutDialog, [&](HWND dlg) {
            EXPECT_EQ(engine::Control(dlg, 2)->text, "Ok");
            EXPECT_TRUE(engine::Control(dlg, 2)->style & BS_DEFPUSHBUTTON);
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
