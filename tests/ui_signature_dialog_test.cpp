// The signature editor on the engine without a view: live checking of the fields, the hidden
// fields, the summary line, and bytes that reach pes before Ok.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "device/device.h"
#include "device/globals.h"
#include "platform/engine.h"
#include "platform/win.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace {

constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kFirstEdit = 110;
constexpr int kFirstLabel = 200;
constexpr int kSummary = 100;

class SignatureEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Reset();
        RegisterDialogTemplate(&kSignatureTemplate);
        std::memset(pes, 0, sizeof pes);
        gal = GAL16V8;
        vpp = progtime = erasetime = 0;
    }
    void TearDown() override { engine::Reset(); }

    // Opens the editor; `act` plays the person and must end it.
    int Run(std::function<void(HWND)> act) {
        engine::SetDialogResponder(kSignatureDialog, [act](HWND dlg) { act(dlg); });
        return DialogBox(0, kSignatureDialog, 0, PROGDLGPROC);
    }

    static std::string Text(HWND dlg, int id) { return engine::Control(dlg, id)->text; }
    static bool OkEnabled(HWND dlg) { return IsWindowEnabled(GetDlgItem(dlg, kOk)) != FALSE; }
};

TEST_F(SignatureEditor, FieldIsUsableOnlyWithAValidLengthAndValue) {
    struct Case {
        const char* typed;
        const char* shown;
        int value; // -1: unusable
    } cases[] = {
        {"A1", "A1", 0xA1},     {"a1", "A1", 0xA1},     {"1", "1", 0x01},   {" 1", " 1", 0x01},
        {"00A1", "00A1", 0xA1}, {"0x1F", "0X1F", 0x1F}, {"0A1", "0A1", -1}, {"100", "100", -1},
        {"01FF", "01FF", -1},   {"1G", "1G", -1},       {"1 ", "1 ", -1},   {"", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        pes[0] = 0x5A;
        Run([&](HWND dlg) {
            ASSERT_TRUE(OkEnabled(dlg));
            engine::UserType(dlg, kFirstEdit, c.typed);
            EXPECT_EQ(Text(dlg, kFirstEdit), c.shown);
            EXPECT_EQ(OkEnabled(dlg), c.value >= 0);
            EXPECT_EQ(pes[0], c.value >= 0 ? c.value : 0x5A);
            engine::UserClick(dlg, kCancel);
        });
    }
}

TEST(SignatureHex, ConvertsLikeA32BitStrtoul) {
    struct Case {
        const char* text;
        int want;
    } cases[] = {
        {"ff", 0xFF},
        {"+1F", 0x1F},
        {"-0", 0},
        {"-1", -1},
        {"0x", -1},
        {"x1", -1},
        // 0x10000000001 overflows 32 bits: the value is 0xFFFFFFFF, not the low byte 1.
        {"10000000001", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(c.text), c.want) << c.text;
}

TEST_F(SignatureEditor, ShowsOneFieldPerSignatureByte) {
    struct Case {
        GALTYPE type;
        int visible;
    } cases[] = {{GAL16V8, 8}, {ATF16V8B, 8}, {UNKNOWN, 8}, {GAL22V10, 10}, {ATF22V10C, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(galinfo[c.type].name);
        gal = c.type;
        Run([&](HWND dlg) {
            for (int i = 0; i < 12; ++i) {
                EXPECT_EQ(engine::Control(dlg, kFirstEdit + i)->visible, i < c.visible) << i;
                EXPECT_EQ(engine::Control(dlg, kFirstLabel + i)->visible, i < c.visible) << i;
            }
            // The hidden fields are empty and never checked: Ok stays enabled.
            EXPECT_TRUE(OkEnabled(dlg));
            EXPECT_EQ(Text(dlg, kFirstEdit + c.visible - 1), "00");
            engine::UserClick(dlg, kCancel);
        });
    }
}

TEST_F(SignatureEditor, SummaryLineNamesVoltageMakerDeviceAndParameters) {
    struct Case {
        GALTYPE type;
        unsigned char b1, maker;
        const char* want;
    } cases[] = {
        {GAL16V8, 0x02, 0xA1, "5V Lattice GAL16V8 VPP=16.50V Prog=10ms Erase=100ms"},
        {GAL16V8, 0x10, 0x20, "3.3V ST Microsystems GAL16V8 VPP=15.75V Prog=100ms Erase=100ms"},
        {GAL22V10, 0x02, 0x8F, "5V National GAL22V10 VPP=15.00V Prog=40ms Erase=50ms"},
        // The maker byte alone makes it Atmel, and drops the voltage.
        {GAL16V8, 0x12, 0x56, "  Atmel GAL16V8 VPP=16.50V Prog=10ms Erase=100ms"},
        {ATF16V8B, 0x00, 0x33, "  Atmel ATF16V8B VPP=12.00V Prog=10ms Erase=100ms"},
        // '1' of the name the ATF22V10B and ATF22V10C spell.
        {ATF22V10C, 0x43, 0x31, "  Atmel ATF22V10C VPP=12.00V Prog=10ms Erase=100ms"},
        // An unlisted maker replaces the voltage text too.
        {GAL16V8, 0x12, 0x42, " Unknown GAL16V8 VPP=16.50V Prog=10ms Erase=100ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        gal = c.type;
        pes[1] = c.b1;
        pes[3] = c.maker;
        Run([&](HWND dlg) {
            EXPECT_EQ(Text(dlg, kSummary), c.want);
            engine::UserClick(dlg, kCancel); // an unknown maker's Ok would ask first
        });
    }
}

TEST_F(SignatureEditor, TypedBytesReachPesBeforeOkAndSurviveCancel) {
    gal = GAL16V8;
    pes[3] = 0xA1;
    int result = Run([](HWND dlg) {
        engine::UserType(dlg, kFirstEdit + 1, "2"); // algorithm 2: 16.50 V, 10 ms
        EXPECT_EQ(pes[1], 0x02);
        EXPECT_EQ(vpp, 66);
        EXPECT_EQ(progtime, 10);
        engine::UserType(dlg, kFirstEdit + 1, "123"); // unusable: pes keeps the last good byte
        EXPECT_EQ(pes[1], 0x02);
        EXPECT_EQ(Text(dlg, kSummary), "5V Lattice GAL16V8 VPP=16.50V Prog=10ms Erase=100ms");
        engine::UserClick(dlg, kOk); // disabled: nothing happens
        EXPECT_FALSE(engine::Dialog(dlg)->ended);
        engine::UserClick(dlg, kCancel);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(pes[1], 0x02);
    result = Run([](HWND dlg) {
        EXPECT_EQ(Text(dlg, kFirstEdit + 1), "02");
        engine::UserClick(dlg, kOk);
    });
    EXPECT_EQ(result, 1);
}

} // namespace
