// The common dialog handler on the engine, message by message: the gray background and its
// message result, transparent static texts only, the icon of a minimised window, the drag
// icon, and Cancel ending a dialog with 0 while every other command is left to the dialog.
#include <gtest/gtest.h>

#include <array>

#include "notice/program.h"
#include "platform/dialog.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "tests/support/engine_support.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace {

constexpr int kTestDialog = 77;

constexpr std::array<ControlTemplate, 4> kControls{{
    {10, ControlKind::Static, "Label", 4, 4, 40, 8, SS_LEFT | WS_VISIBLE},
    {11, ControlKind::Edit, "", 4, 16, 40, 12, ES_LEFT | WS_TABSTOP | WS_VISIBLE},
    {12, ControlKind::ComboBox, "", 4, 30, 40, 40, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VISIBLE},
    {1, ControlKind::Button, "OK", 4, 50, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
}};
const DialogTemplate kTemplate{kTestDialog,
                               "Gray",
                               10,
                               10,
                               100,
                               70,
                               DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
                               "MS Sans Serif",
                               8,
                               0,
                               kControls};

// A dialog that leaves everything to the common handler, as the system's dialogs do.
int16_t PlainProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return GRAYDLGPROC(wnd, msg, wParam, lParam);
}

class GrayDialogTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterDialogTemplate(&kTemplate);
        RegisterIcon(&kAppIconTemplate);
        appicon = LoadIcon(hInstance, kAppIcon);
        ASSERT_NE(appicon, 0);
    }
    int Run(std::function<void(HWND)> act) {
        engine::SetDialogResponder(kTestDialog, std::move(act));
        return DialogBox(hInstance, kTestDialog, 0, PlainProc);
    }
};

TEST_F(GrayDialogTest, BackgroundIsGrayWhileOpenAndTheIconWhileMinimised) {
    Run([](HWND dlg) {
        engine::PaintRecord normal = engine::PaintDialog(dlg);
        EXPECT_TRUE(normal.filledLightGray);
        EXPECT_FALSE(normal.iconDrawn);
        EXPECT_EQ(engine::Dialog(dlg)->msgResult, 1);
        EXPECT_EQ(GRAYDLGPROC(dlg, WM_PAINT, 0, 0), 0); // the dialog paints normally

        ShowWindow(dlg, SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(dlg));
        engine::PaintRecord iconic = engine::PaintDialog(dlg);
        EXPECT_TRUE(iconic.iconDrawn);
        EXPECT_TRUE(iconic.iconErased);
        EXPECT_FALSE(iconic.filledLightGray);
        SetWindowLong(dlg, DWL_MSGRESULT, 0);
        EXPECT_EQ(GRAYDLGPROC(dlg, WM_ERASEBKGND, 0, 0), 1); // handled, nothing painted
        EXPECT_EQ(engine::Dialog(dlg)->msgResult, 0);

        ShowWindow(dlg, SW_RESTORE);
        EXPECT_TRUE(engine::PaintDialog(dlg).filledLightGray);
        EndDialog(dlg, 5);
    });
}

TEST_F(GrayDialogTest, OnlyStaticTextsAreTransparentOnTheGray) {
    Run([](HWND dlg) {
        struct Case {
            int id;
            bool gray;
        };
        for (const Case c : {Case{10, true}, Case{11, false}, Case{12, false}, Case{1, false}}) {
            const engine::PaintRecord r = engine::ColorControl(GetDlgItem(dlg, c.id));
            EXPECT_EQ(r.transparentText, c.gray) << c.id;
            EXPECT_EQ(r.filledLightGray, c.gray) << c.id; // the brush returned
        }
        EndDialog(dlg, 5);
    });
}

TEST_F(GrayDialogTest, MessageResultsFollowTheTable) {
    Run([](HWND dlg) {
        EXPECT_EQ(GRAYDLGPROC(dlg, WM_QUERYDRAGICON, 0, 0), static_cast<int16_t>(appicon));
        EXPECT_EQ(GRAYDLGPROC(dlg, WM_INITDIALOG, 0, 0), 1);
        EXPECT_EQ(GRAYDLGPROC(dlg, WM_COMMAND, IDOK, 0), 0);
        EXPECT_EQ(GRAYDLGPROC(dlg, WM_COMMAND, 12, MAKELONG(GetDlgItem(dlg, 12), CBN_SELCHANGE)),
                  0);
        EXPECT_EQ(GRAYDLGPROC(dlg, WM_SIZE, SIZE_RESTORED, 0), 0);
        EXPECT_EQ(GRAYDLGPROC(dlg, WM_DESTROY, 0, 0), 0);
        EXPECT_EQ(GRAYDLGPROC(dlg, 0x0400, 0, 0), 0);
        EXPECT_FALSE(engine::Dialog(dlg)->ended);
        EXPECT_EQ(GRAYDLGPROC(dlg, WM_COMMAND, IDCANCEL, 0), 1);
        EXPECT_TRUE(engine::Dialog(dlg)->ended);
    });
}

TEST_F(GrayDialogTest, CloseEndsWithZeroAndOtherCommandsAreLeftToTheDialog) {
    EXPECT_EQ(Run([](HWND dlg) { engine::UserClose(dlg); }), 0);
    EXPECT_EQ(Run([](HWND dlg) {
                  engine::UserClick(dlg, IDOK); // not the common handler's business
                  EXPECT_FALSE(engine::Dialog(dlg)->ended);
                  EndDialog(dlg, 3);
              }),
              3);
}

} // namespace
