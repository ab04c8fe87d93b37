// The programming-parameter dialog on the engine: what it shows for device, signature and
// parameters, its two pulse lists with the preselection, the refusal of OK without a
// selection, and OK storing into exactly one of the pulse widths.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device/device.h"
#include "device/globals.h"
#include "notice/program.h"
#include "platform/dialog.h"
#include "platform/engine.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "tests/support/engine_support.h"
#include "tests/support/parameter_dialog.h"
#include "tests/support/port_recorder.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace {

// What the dialog shows the moment it opens.
struct Shown {
    std::string caption, okText, device, signature, parameters, label;
    std::vector<std::pair<std::string, LONG>> items;
    int selection = -2;
};

class ProgramDialogTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterDialogTemplate(&kProgramTemplate);
        gal = GAL16V8;
        std::memset(pes, 0, sizeof pes);
        pes[3] = 0xA1;
        vpp = 48;
        progtime = 10;
        erasetime = 100;
    }

    // Opens the dialog for `mode`, records what it shows, then lets `act` play the user.
    int Run(int mode, std::function<void(HWND)> act) {
        engine::SetDialogResponder(kProgramDialog, [&, act](HWND dlg) {
            auto text = [&](int id) { return engine::Control(dlg, id)->text; };
            shown.caption = engine::Dialog(dlg)->caption;
            shown.okText = text(1);
            shown.device = text(100);
            shown.signature = text(103);
            shown.parameters = text(104);
            shown.label = text(99);
            shown.items = engine::Control(dlg, kProgramPulseList)->items;
            shown.selection = engine::Control(dlg, kProgramPulseList)->selection;
            act(dlg);
        });
        return DialogBoxParam(hInstance, kProgramDialog, 0, ASSUREDLGPROC, mode);
    }
    static void Cancel(HWND dlg) { engine::UserClick(dlg, IDCANCEL); }

    Shown shown;
};

TEST_F(ProgramDialogTest, DeviceLineNamesVoltageMakerAndType) {
    struct Case {
        GALTYPE type;
        uint8_t pes1, pes3;
        const char* want;
    };
    const Case cases[] = {
        {GAL16V8, 0x00, 0xA1, "5V Lattice GAL16V8"},
        {GAL20V8, 0x00, 0x8F, "5V National GAL20V8"},
        {GAL20V8, 0x10, 0x8F, "3.3V National GAL20V8"},
        {GAL16V8, 0xEF, 0x20, "5V ST GAL16V8"},
        {GAL22V10, 0x10, 0x55, "3.3V Unknown GAL22V10"},
        // A letter of the name an Atmel part spells is no maker code on a GAL.
        {GAL16V8, 0x00, 0x56, "5V Unknown GAL16V8"},
        {GAL22V10, 0x00, 0x31, "5V Unknown GAL22V10"},
        {ATF22V10C, 0x10, 0xA1, "  Atmel ATF22V10C"},
        {ATF16V8B, 0x00, 0x20, "  Atmel ATF16V8B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        gal = c.type;
        pes[1] = c.pes1;
        pes[3] = c.pes3;
        Run(4, Cancel);
        EXPECT_EQ(shown.device, c.want);
    }
}

TEST_F(ProgramDialogTest, SignatureLineShowsTheTypesSignatureBytes) {
    for (int i = 0; i < 12; i++)
        pes[i] = static_cast<unsigned char>(0x11 * i + 0x0A);
    gal = GAL16V8;
    Run(4, Cancel);
    EXPECT_EQ(shown.signature, "PES: 0A 1B 2C 3D 4E 5F 70 81");
    gal = ATF22V10B;
    Run(4, Cancel);
    EXPECT_EQ(shown.signature, "PES: 0A 1B 2C 3D 4E 5F 70 81 92 A3");
    EXPECT_EQ(shown.signature.size(), 34u);
}

TEST_F(ProgramDialogTest, ParameterLineShowsVppInVolts) {
    struct Case {
        int16_t vpp;
        const char* want;
    };
    for (const Case c : {Case{48, "VPP=12.00V Prog-Pulse=10ms Erase-Pulse=100ms"},
                         Case{63, "VPP=15.75V Prog-Pulse=10ms Erase-Pulse=100ms"},
                         Case{66, "VPP=16.50V Prog-Pulse=10ms Erase-Pulse=100ms"}}) {
        vpp = c.vpp;
        Run(8, Cancel);
        EXPECT_EQ(shown.parameters, c.want);
        EXPECT_EQ(vpp, c.vpp);
    }
}

TEST_F(ProgramDialogTest, ModeChoosesCaptionListAndPreselection) {
    using Items = std::vector<std::pair<std::string, LONG>>;
    const Items prog = {{"1", 1},   {"2", 2},   {"5", 5},     {"10", 10},  {"20", 20},
                        {"30", 30}, {"40", 40}, {"50", 50},   {"60", 60},  {"70", 70},
                        {"80", 80}, {"90", 90}, {"100", 100}, {"200", 200}};
    const Items erase = {{"12", 12},   {"25", 25},   {"50", 50},
                         {"100", 100}, {"200", 200}, {"400", 400}};
    struct Case {
        int mode;
        int16_t progtime, erasetime;
        const char* caption;
        const char* label;
        const Items* items;
        int selection;
    };
    const Case cases[] = {
        {4, 50, 100, "Write GAL", "Prog-Pulse", &prog, 7},
        {5, 50, 100, "Erase GAL", "Erase-Pulse", &erase, 3},
        {6, 10, 12, "Erase All", "Erase-Pulse", &erase, 0},
        {7, 200, 400, "Burn Security", "Prog-Pulse", &prog, 13},
        {8, 1, 100, "Write PES", "Prog-Pulse", &prog, 0},
        {6, 10, 800, "Erase All", "Erase-Pulse", &erase, -1},
        {4, 0, 100, "Write GAL", "Prog-Pulse", &prog, -1},
        {4, 15, 100, "Write GAL", "Prog-Pulse", &prog, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " prog " << c.progtime << " erase " << c.erasetime);
        progtime = c.progtime;
        erasetime = c.erasetime;
        EXPECT_EQ(Run(c.mode, Cancel), 0);
        EXPECT_EQ(shown.caption, c.caption);
        EXPECT_EQ(shown.okText, c.caption);
        EXPECT_EQ(shown.label, c.label);
        EXPECT_EQ(shown.items, *c.items);
        EXPECT_EQ(shown.selection, c.selection);
        EXPECT_EQ(progtime, c.progtime); // Cancel changes nothing
        EXPECT_EQ(erasetime, c.erasetime);
    }
}

TEST_F(ProgramDialogTest, OkStoresIntoExactlyOnePulseWidth) {
    struct Case {
        int mode;
        LONG pick;
        int16_t progtime, erasetime; // afterwards
    };
    for (const Case c : {Case{4, 80, 80, 100}, Case{5, 400, 10, 400}, Case{6, 12, 10, 12},
                         Case{7, 2, 2, 100}, Case{8, 100, 100, 100}}) {
        SCOPED_TRACE(c.mode);
        progtime = 10;
        erasetime = 100;
        const int result = Run(c.mode, [&](HWND dlg) {
            ASSERT_TRUE(engine::UserSelectData(dlg, kProgramPulseList, c.pick));
            engine::UserClick(dlg, IDOK);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(progtime, c.progtime);
        EXPECT_EQ(erasetime, c.erasetime);
        EXPECT_EQ(useerase, c.mode == 5 || c.mode == 6 ? 1 : 0);
    }
}

TEST_F(ProgramDialogTest, OkWithoutSelectionAsksForTheListsLabel) {
    struct Case {
        int mode;
        const char* text;
    };
    for (const Case c : {Case{6, "Select Erase-Pulse first"}, Case{4, "Select Prog-Pulse first"}}) {
        SCOPED_TRACE(c.mode);
        progtime = 0;
        erasetime = 1600;
        MessageBoxScript boxes{IDOK, IDOK};
        bool openAfterOk = false, focusOnList = false;
        const int result = Run(c.mode, [&](HWND dlg) {
            engine::UserClick(dlg, IDOK);
            engine::UserClick(dlg, IDOK);
            openAfterOk = !engine::Dialog(dlg)->ended;
            focusOnList = engine::Dialog(dlg)->focus == GetDlgItem(dlg, kProgramPulseList);
            engine::UserSelect(dlg, kProgramPulseList, 1);
            engine::UserClick(dlg, IDOK);
        });
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{c.text, c.text}));
        EXPECT_EQ(engine::MessageBoxLog().back().flags, 0x30);
        EXPECT_EQ(engine::MessageBoxLog().back().caption, "Morvenix");
        EXPECT_TRUE(openAfterOk);
        EXPECT_TRUE(focusOnList);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(c.mode == 6 ? erasetime : progtime, c.mode == 6 ? 25 : 2);
        EXPECT_EQ(c.mode == 6 ? progtime : erasetime, c.mode == 6 ? 0 : 1600);
        engine::Reset();
        RegisterDialogTemplate(&kProgramTemplate);
    }
}

TEST_F(ProgramDialogTest, CancelOrCloseEndsWithZeroAndNothingDriven) {
    PortRecorder recorder;
    lpt = 0;
    lptport[0] = 0x378;
    for (auto act : {std::function<void(HWND)>(Cancel),
                     std::function<void(HWND)>([](HWND dlg) { engine::UserClose(dlg); })}) {
        engine::SetDialogResponder(kProgramDialog, act);
        EXPECT_EQ(TurnOnAfterTheDialog(kModeEraseGAL), 0);
        EXPECT_EQ(progtime, 10);
        EXPECT_EQ(erasetime, 100);
    }
    EXPECT_TRUE(recorder.accesses.empty());
    EXPECT_EQ(engine::CurrentCursorId(), 0);
}

} // namespace
