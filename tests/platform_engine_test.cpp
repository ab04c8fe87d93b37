// The dialog engine without a view: life cycle, responders, control messages, a person's
// actions, geometry and painting records.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/engine.h"
#include "platform/messagebox.h"
#include "platform/resources.h"
#include "tests/support/engine_support.h"

namespace {

constexpr int kMain = 901, kNested = 902, kMissing = 999;
constexpr int kEdit = 10, kUpper = 11, kCombo = 12, kOk = 1, kLabel = 13, kOpenNested = 14;

constexpr std::array<ControlTemplate, 8> kMainControls = {{
    {-1, ControlKind::Static, "Label:", 4, 4, 20, 8, SS_LEFT},
    {kEdit, ControlKind::Edit, "", 30, 4, 100, 12, ES_LEFT | WS_BORDER | WS_TABSTOP},
    {kUpper, ControlKind::Edit, "", 30, 20, 100, 12, ES_UPPERCASE | WS_TABSTOP},
    {kCombo, ControlKind::ComboBox, nullptr, 30, 36, 60, 40, CBS_DROPDOWNLIST | WS_TABSTOP},
    {kLabel, ControlKind::Static, "second", 4, 50, 20, 8, SS_LEFT},
    {-1, ControlKind::Static, "third", 4, 60, 20, 8, SS_LEFT},
    {kOpenNested, ControlKind::Button, "More", 100, 60, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {kOk, ControlKind::Button, "Ok", 150, 60, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
}};
constexpr DialogTemplate kMainTemplate = {
    kMain, "Main", 10, 20, 200, 80, WS_POPUP | WS_CAPTION, "MS Sans Serif", 8, 0, kMainControls};
constexpr std::array<ControlTemplate, 1> kNestedControls = {{
    {kOk, ControlKind::Button, "Ok", 4, 4, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
}};
constexpr DialogTemplate kNestedTemplate = {
    kNested, "Nested", 0, 0, 50, 30, WS_POPUP, "MS Sans Serif", 8, 0, kNestedControls};

struct Received {
    HWND wnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Received> received;
std::function<int16_t(HWND, UINT, WPARAM, LPARAM)> react;

int16_t TESTDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    received.push_back({wnd, msg, wParam, lParam});
    if (react) return react(wnd, msg, wParam, lParam);
    if (msg == WM_INITDIALOG) return 1;
    if (msg == WM_COMMAND && (wParam == kOk || wParam == IDCANCEL)) {
        EndDialog(wnd, wParam == kOk ? 1 : 0);
        return 1;
    }
    return 0;
}

std::vector<UINT> MessagesTo(HWND wnd) {
    std::vector<UINT> out;
    for (const Received& r : received)
        if (r.wnd == wnd) out.push_back(r.msg);
    return out;
}

class EngineDialogTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterDialogTemplate(&kMainTemplate);
        RegisterDialogTemplate(&kNestedTemplate);
        received.clear();
        react = nullptr;
    }
    void TearDown() override {
        react = nullptr;
        EngineTest::TearDown();
    }
    // Runs the main dialog with `body` as its responder; returns the dialog's result.
    int Run(std::function<void(HWND)> body, LPARAM param = 0) {
        engine::SetDialogResponder(kMain, [body](HWND dlg) {
            body(dlg);
            if (engine::Dialog(dlg) && !engine::Dialog(dlg)->ended) EndDialog(dlg, 0);
        });
        return DialogBoxParam(0, kMain, 0, TESTDLGPROC, param);
    }
};

TEST_F(EngineDialogTest, LifeCycleRunsInitResponderEndAndDestroy) {
    HWND seen = 0, edit = 0;
    engine::SetDialogResponder(kMain, [&](HWND dlg) {
        seen = dlg;
        edit = GetDlgItem(dlg, kEdit);
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kEdit)) << "focus on the first tab stop";
        EXPECT_EQ(engine::TopDialog(), dlg);
        engine::UserClick(dlg, kOk);
        EXPECT_TRUE(engine::Dialog(dlg)->ended);
        EXPECT_TRUE(IsWindow(dlg)) << "ended, not yet destroyed";
        SendMessage(dlg, WM_COMMAND, 777, 0); // still delivered until destroyed
    });
    EXPECT_EQ(DialogBoxParam(0, kMain, 0, TESTDLGPROC, 0x12345), 1);
    ASSERT_NE(seen, 0);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(engine::TopDialog(), 0);
    // The focus moving to the edit after WM_INITDIALOG tells the dialog EN_SETFOCUS.
    EXPECT_EQ(MessagesTo(seen),
              (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND, WM_COMMAND, WM_COMMAND, WM_DESTROY}));
    EXPECT_EQ(received[0].wParam, edit) << "the first tab stop";
    EXPECT_EQ(received[0].lParam, 0x12345);
    EXPECT_EQ(received[1].lParam, MAKELONG(edit, EN_SETFOCUS));
    EXPECT_EQ(received[2].wParam, kOk);
    EXPECT_EQ(received[3].wParam, 777);
}

TEST_F(EngineDialogTest, NestedDialogRunsInsideTheOuterResponder) {
    react = [](HWND wnd, UINT msg, WPARAM wParam, LPARAM) -> int16_t {
        if (msg == WM_INITDIALOG) return 1;
        if (msg == WM_COMMAND && wParam == kOpenNested) {
            EndDialog(wnd, 10 + DialogBox(0, kNested, wnd, TESTDLGPROC));
            return 1;
        }
        if (msg == WM_COMMAND && wParam == kOk) EndDialog(wnd, 7);
        return 0;
    };
    HWND outer = 0;
    engine::SetDialogResponder(kNested, [&](HWND dlg) {
        EXPECT_EQ(engine::OpenDialogs(), (std::vector<HWND>{outer, dlg}));
        EXPECT_EQ(engine::Dialog(dlg)->owner, outer);
        engine::UserClick(dlg, kOk);
    });
    EXPECT_EQ(Run([&](HWND dlg) {
                  outer = dlg;
                  engine::UserClick(dlg, kOpenNested);
              }),
              17);
}

TEST_F(EngineDialogTest, UnansweredModalCallsFailLoudly) {
    std::vector<std::string> told;
    engine::SetUnansweredHandler([&](const std::string& what) { told.push_back(what); });

    EXPECT_EQ(DialogBox(0, kMain, 0, TESTDLGPROC), -1);
    EXPECT_EQ(DialogBox(0, kMissing, 0, TESTDLGPROC), -1);
    engine::SetDialogResponder(kNested, [](HWND) {});
    EXPECT_EQ(DialogBox(0, kNested, 0, TESTDLGPROC), -1);
    EXPECT_EQ(MessageBox(0, "Question?", "Morvenix", MB_YESNO), 0);

    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[0], "no responder for dialog template 901");
    EXPECT_NE(told[1].find("999"), std::string::npos);
    EXPECT_NE(told[2].find("still open"), std::string::npos);
    EXPECT_NE(told[3].find("Question?"), std::string::npos);
    ASSERT_EQ(engine::MessageBoxLog().size(), 1u);
    EXPECT_EQ(engine::MessageBoxLog()[0].result, 0);
    EXPECT_TRUE(engine::OpenDialogs().empty());
}

TEST_F(EngineDialogTest, MessageBoxAnswersComeFromTheScriptAndAreLogged) {
    MessageBoxScript boxes{IDNO, IDOK};
    EXPECT_EQ(MessageBox(5, "Save?", "Morvenix", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(5, "Done", nullptr, MB_OK), IDOK);
    MessageBeep(MB_ICONQUESTION);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Save?", "Done"}));
    const auto& log = engine::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].owner, 5);
    EXPECT_EQ(log[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(log[1].caption, "Error");
    EXPECT_EQ(engine::BeepLog(), (std::vector<UINT>{MB_ICONQUESTION}));
}

TEST_F(EngineDialogTest, EditTextSelectionAndModifiedFlag) {
    Run([](HWND dlg) {
        HWND edit = GetDlgItem(dlg, kEdit);
        const std::string bytes = "AB\r\n\x80\xFFz";
        SetDlgItemText(dlg, kEdit, bytes.c_str());
        EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 7);
        char buffer[16];
        EXPECT_EQ(GetDlgItemText(dlg, kEdit, buffer, sizeof buffer), 7);
        EXPECT_EQ(std::string(buffer), bytes);
        EXPECT_EQ(GetDlgItemText(dlg, kEdit, buffer, 4), 3);
        EXPECT_EQ(std::string(buffer), "AB\r");

        struct Case {
            WORD start, end;
            int wantStart, wantEnd;
        };
        const Case cases[] = {{2, 4, 2, 4}, {5, 1, 1, 5}, {3, 0xFFFF, 3, 7}, {0, 100, 0, 7}};
        for (const Case& c : cases) {
            SendMessage(edit, EM_SETSEL, 0, MAKELONG(c.start, c.end));
            EXPECT_EQ(engine::Control(dlg, kEdit)->selStart, c.wantStart)
                << c.start << "," << c.end;
            EXPECT_EQ(engine::Control(dlg, kEdit)->selEnd, c.wantEnd) << c.start << "," << c.end;
        }

        EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), 0);
        engine::UserType(dlg, kEdit, "typed");
        EXPECT_NE(SendMessage(edit, EM_GETMODIFY, 0, 0), 0);
        SetDlgItemText(dlg, kEdit, "replaced");
        EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), 0) << "setting the text clears it";
        EXPECT_EQ(engine::Control(dlg, kEdit)->selEnd, 0);
        SendMessage(edit, EM_SETMODIFY, 1, 0);
        EXPECT_NE(SendMessage(edit, EM_GETMODIFY, 0, 0), 0);
        SendMessage(edit, EM_SETMODIFY, 0, 0);
        EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), 0);
    });
}

TEST_F(EngineDialogTest, ComboItemsDataAndSelection) {
    Run([](HWND dlg) {
        HWND combo = GetDlgItem(dlg, kCombo);
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(SendMessage(combo, CB_ADDSTRING, 0, PointerParam("GAL16V8")), 0);
        EXPECT_EQ(SendMessage(combo, CB_ADDSTRING, 0, PointerParam("GAL20V8")), 1);
        SendMessage(combo, CB_SETITEMDATA, 0, 1);
        SendMessage(combo, CB_SETITEMDATA, 1, 0x12345678);
        EXPECT_EQ(engine::Control(dlg, kCombo)->items.size(), 2u);
        EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 1, 0), 0x12345678);
        EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 2, 0), CB_ERR);
        EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 1, 0), 1);
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(engine::Control(dlg, kCombo)->items[1].first, "GAL20V8");
        EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 5, 0), CB_ERR);
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "out of range clears";
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        SendMessage(combo, CB_SETCURSEL, 0xFFFF, 0);
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);

        received.clear();
        EXPECT_TRUE(engine::UserSelectData(dlg, kCombo, 0x12345678));
        EXPECT_FALSE(engine::UserSelectData(dlg, kCombo, 99));
        EXPECT_EQ(SendDlgItemMessage(dlg, kCombo, CB_GETCURSEL, 0, 0), 1);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].msg, WM_COMMAND);
        EXPECT_EQ(received[0].wParam, kCombo);
        EXPECT_EQ(received[0].lParam, MAKELONG(combo, CBN_SELCHANGE));
    });
}

TEST_F(EngineDialogTest, PersonsActionsReachOnlyWhatAPersonCould) {
    Run([](HWND dlg) {
        received.clear();
        engine::UserType(dlg, kUpper, "gal16v8 \xe9");
        EXPECT_EQ(engine::Control(dlg, kUpper)->text, "GAL16V8 \xe9");
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].lParam, MAKELONG(GetDlgItem(dlg, kUpper), EN_CHANGE));

        EnableWindow(GetDlgItem(dlg, kOk), FALSE);
        ShowWindow(GetDlgItem(dlg, kOpenNested), SW_HIDE);
        received.clear();
        engine::UserClick(dlg, kOk);
        engine::UserClick(dlg, kOpenNested);
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(engine::IgnoredActionLog().size(), 2u);
        EXPECT_FALSE(engine::Dialog(dlg)->ended);

        engine::UserClose(dlg);
        EXPECT_TRUE(engine::Dialog(dlg)->ended);
        received.clear();
        engine::UserMenu(dlg, kOk);
        EXPECT_TRUE(received.empty()) << "nothing reaches an ended dialog from a person";
    });
}

TEST_F(EngineDialogTest, IdsAndFocus) {
    Run([](HWND dlg) {
        HWND first = GetDlgItem(dlg, -1);
        ASSERT_NE(first, 0);
        EXPECT_EQ(engine::Control(first)->text, "Label:") << "the first control with id -1";
        EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, kLabel)), kLabel);

        received.clear();
        HWND upper = GetDlgItem(dlg, kUpper);
        SendMessage(dlg, WM_NEXTDLGCTL, upper, 1);
        EXPECT_EQ(GetFocus(), upper);
        std::vector<LPARAM> notes;
        for (const Received& r : received)
            if (r.msg == WM_COMMAND) notes.push_back(r.lParam);
        EXPECT_EQ(notes, (std::vector<LPARAM>{MAKELONG(GetDlgItem(dlg, kEdit), EN_KILLFOCUS),
                                              MAKELONG(upper, EN_SETFOCUS)}));
    });
}

TEST_F(EngineDialogTest, MoveWindowSendsSizeAndPlacementKeepsTheNormalRectangle) {
    Run([](HWND dlg) {
        // 10,20 200x80 dialog units at base units 6x13.
        RECT window;
        GetWindowRect(dlg, &window);
        EXPECT_EQ(window.left, 15);
        EXPECT_EQ(window.top, 32);
        EXPECT_EQ(window.right, 15 + 300);
        EXPECT_EQ(window.bottom, 32 + 130);

        RECT edit;
        GetWindowRect(GetDlgItem(dlg, kEdit), &edit);
        POINT corner{edit.left, edit.top};
        ScreenToClient(dlg, &corner);
        EXPECT_EQ(corner.x, 45);
        EXPECT_EQ(corner.y, 6);

        received.clear();
        MoveWindow(dlg, -4, 10, 400, 300, FALSE);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].msg, WM_SIZE);
        EXPECT_EQ(received[0].wParam, SIZE_RESTORED);
        EXPECT_EQ(received[0].lParam, MAKELONG(400, 300));
        received.clear();
        MoveWindow(dlg, 0, 0, 400, 300, FALSE);
        EXPECT_TRUE(received.empty()) << "no WM_SIZE for a move alone";

        engine::UserResize(dlg, 0, 0, SIZE_MINIMIZED);
        EXPECT_TRUE(IsIconic(dlg));
        RECT client;
        GetClientRect(dlg, &client);
        EXPECT_EQ(client.right, 0);
        WINDOWPLACEMENT placement;
        GetWindowPlacement(dlg, &placement);
        EXPECT_EQ(placement.showCmd, SW_SHOWMINIMIZED);
        EXPECT_EQ(placement.rcNormalPosition.right, 400);
        EXPECT_EQ(placement.rcNormalPosition.bottom, 300);

        engine::UserResize(dlg, 1024, 700, SIZE_MAXIMIZED);
        EXPECT_TRUE(IsZoomed(dlg));
        GetWindowPlacement(dlg, &placement);
        EXPECT_EQ(placement.showCmd, SW_SHOWMAXIMIZED);
        EXPECT_EQ(placement.rcNormalPosition.right, 400);

        engine::UserResize(dlg, 400, 300, SIZE_RESTORED);
        engine::UserResize(dlg, 410, 320, SIZE_RESTORED);
        GetWindowRect(dlg, &window);
        EXPECT_EQ(window.right, 410);
        EXPECT_EQ(window.bottom, 320);
        EXPECT_EQ(received.back().lParam, MAKELONG(410, 320));
    });
}

HICON testIcon = 0;
std::array<uint32_t, 16> kPalette{};
std::array<uint8_t, 4> kPixels{};
const IconTemplate kIcon = {77, 2, 2, kPalette, kPixels};

// What the procedure under test does for each paint message: one platform call at a time, so
// that each field of the engine's paint record is seen to follow its own call and no other.
enum class PaintCall { None, FillGray, Transparent, DrawIcon, EraseIcon };
PaintCall paintCall = PaintCall::None;

int16_t PAINTPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT && IsIconic(wnd)) {
        PAINTSTRUCT ps;
        BeginPaint(wnd, &ps);
        if (paintCall == PaintCall::EraseIcon) DefWindowProc(wnd, WM_ICONERASEBKGND, ps.hdc, 0);
        if (paintCall == PaintCall::DrawIcon) DrawIcon(ps.hdc, 0, 0, testIcon);
        EndPaint(wnd, &ps);
        return 1;
    }
    if (msg == WM_ERASEBKGND || msg == WM_CTLCOLOR) {
        RECT r;
        GetClientRect(wnd, &r);
        if (paintCall == PaintCall::FillGray) FillRect(wParam, &r, GetStockObject(LTGRAY_BRUSH));
        if (paintCall == PaintCall::Transparent) SetBkMode(wParam, TRANSPARENT);
        if (msg == WM_CTLCOLOR && paintCall == PaintCall::FillGray)
            return static_cast<int16_t>(GetStockObject(LTGRAY_BRUSH));
        return 1;
    }
    return TESTDLGPROC(wnd, msg, wParam, lParam);
}

TEST_F(EngineDialogTest, PaintRecordsFollowTheCallsTheProcedureMakes) {
    RegisterIcon(&kIcon);
    testIcon = LoadIcon(0, 77);
    ASSERT_NE(testIcon, 0);
    struct Case {
        PaintCall call;
        bool iconic;
        engine::PaintRecord want;    // of PaintDialog
        engine::PaintRecord control; // of ColorControl on the label (not iconic)
    };
    const Case cases[] = {
        {PaintCall::None, false, {}, {}},
        {PaintCall::FillGray, false, {true, false, false, false}, {true, false, false, false}},
        {PaintCall::Transparent, false, {false, true, false, false}, {false, true, false, false}},
        {PaintCall::None, true, {}, {}},
        {PaintCall::DrawIcon, true, {false, false, true, false}, {}},
        {PaintCall::EraseIcon, true, {false, false, false, true}, {}},
        // Iconic, the background messages are not sent: a fill there is never recorded.
        {PaintCall::FillGray, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call) * 2 + c.iconic);
        paintCall = c.call;
        engine::SetDialogResponder(kMain, [&c](HWND dlg) {
            if (!c.iconic) {
                const engine::PaintRecord label = engine::ColorControl(GetDlgItem(dlg, kLabel));
                EXPECT_EQ(label.filledLightGray, c.control.filledLightGray);
                EXPECT_EQ(label.transparentText, c.control.transparentText);
            }
            if (c.iconic) ShowWindow(dlg, SW_SHOWMINIMIZED);
            const engine::PaintRecord r = engine::PaintDialog(dlg);
            EXPECT_EQ(r.filledLightGray, c.want.filledLightGray);
            EXPECT_EQ(r.transparentText, c.want.transparentText);
            EXPECT_EQ(r.iconDrawn, c.want.iconDrawn);
            EXPECT_EQ(r.iconErased, c.want.iconErased);
            EndDialog(dlg, 0);
        });
        DialogBox(0, kMain, 0, PAINTPROC);
    }
    paintCall = PaintCall::None;
}

// A view that closes every dialog from its modal loop and records what it was told.
class RecordingView : public engine::View {
  public:
    std::vector<std::string> events;
    void DialogCreated(HWND) override { events.push_back("created"); }
    void RunModal(HWND dlg) override {
        events.push_back("modal");
        engine::UserType(dlg, kEdit, "x");
        engine::UserClick(dlg, kOk);
    }
    void DialogDestroyed(HWND) override { events.push_back("destroyed"); }
    void ControlChanged(HWND control) override {
        events.push_back("control " + std::to_string(GetDlgCtrlID(control)));
    }
    void DialogChanged(HWND) override { events.push_back("dialog"); }
    int ShowMessageBox(HWND, const char* text, const char*, UINT) override {
        events.push_back(std::string("box ") + text);
        return IDYES;
    }
    std::optional<std::string> ShowFileDialog(const engine::FileDialogCall&) override {
        return std::nullopt;
    }
    void Beep(UINT) override { events.push_back("beep"); }
    void CursorChanged(int id) override { events.push_back("cursor " + std::to_string(id)); }
    int ShellOpen(const std::string&) override { return 42; }
};

TEST_F(EngineDialogTest, ViewRunsTheModalLoopAndMirrorsChanges) {
    RecordingView view;
    engine::SetView(&view);
    EXPECT_EQ(DialogBox(0, kMain, 0, TESTDLGPROC), 1);
    EXPECT_EQ(MessageBox(0, "Sure?", "Morvenix", MB_YESNO), IDYES);
    SetCursor(LoadCursor(0, IDC_WAIT));
    engine::SetView(nullptr);
    const std::vector<std::string> want = {"created",    "dialog" /* focus */, "modal",
                                           "control 10", "dialog" /* ended */, "destroyed",
                                           "box Sure?",  "cursor 32514"};
    EXPECT_EQ(view.events, want);
}

TEST_F(EngineTest, PointerTokensExpireAfterSixtyFourConversions) {
    const char* text = "x";
    const LPARAM token = PointerParam(text);
    EXPECT_EQ(ParamPointer(token), text);
    for (int i = 0; i < 63; ++i)
        PointerParam(&i);
    EXPECT_EQ(ParamPointer(token), text);
    PointerParam(text + 1);
    EXPECT_EQ(ParamPointer(token), nullptr);
    EXPECT_EQ(ParamPointer(12345), nullptr);
    EXPECT_EQ(PointerParam(nullptr), 0);
}

TEST_F(EngineTest, CursorsAndPointer) {
    EXPECT_EQ(engine::CurrentCursorId(), 0);
    SetCursor(LoadCursor(0, IDC_WAIT));
    EXPECT_EQ(engine::CurrentCursorId(), IDC_WAIT);
    SetCursor(LoadCursor(0, IDC_ARROW));
    EXPECT_EQ(engine::CurrentCursorId(), IDC_ARROW);
    engine::SetPointerPosition(POINT{12, 34});
    POINT where;
    GetCursorPos(&where);
    EXPECT_EQ(where.x, 12);
    EXPECT_EQ(WindowFromPoint(where), 0);
}

} // namespace
