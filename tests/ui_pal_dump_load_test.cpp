// Load JEDEC of a PAL's dump with the converter installed, as the window program installs it:
// the question names the PAL types of the dump's fuse count and asks about them in turn; the
// type chosen is converted for the selected GAL, the map lands in the editor as not saved and
// is read as any map, and a message says what was done. Cancel, or a dump no GAL holds, leaves
// the dump in the editor unconverted; a GAL map is not asked about.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/common/pal_dump_load.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "jedec/map_reader.h"
#include "logic/pal_convert.h"
#include "platform/engine.h"
#include "tests/support/engine_support.h"
#include "tests/support/stand_in_window.h"
#include "ui/jedec_commands.h"

namespace {

// A PAL16R4's dump: pin 19 = /(pin 2), always enabled; pin 17 registered, /Q = pin 12 loaded.
const std::string kDump = "\x02PAL16R4 read by another programmer\n*QP000020*QF002048*F0*\n"
                          "*L00000 11111111111111111111111111111111\n"
                          "*L00032 01111111111111111111111111111111\n"
                          "*L00512 11111111111111111111111111111101\n*\x03";

class PalDumpLoadTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        InstallDumpConverter(paldump::AskAndConvert);
        WriteFileBytes(chosen, kDump);
        engine::SetFileDialogResponder(
            [this](const engine::FileDialogCall&) -> std::optional<std::string> { return chosen; });
        engine::SetMessageBoxResponder([this](const engine::MessageBoxCall& call) {
            if (!(call.flags & MB_YESNOCANCEL)) return IDOK;
            const int answer = answers.empty() ? IDCANCEL : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return answer;
        });
    }
    void TearDown() override {
        InstallDumpConverter(nullptr);
        EngineTest::TearDown();
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& call : engine::MessageBoxLog())
            texts.push_back(call.text);
        return texts;
    }
    std::string chosen = temp().File("u12.jed");
    std::vector<int> answers;
};

TEST_F(PalDumpLoadTest, TheChosenPalIsConvertedIntoTheEditorAsNotSaved) {
    answers = {IDNO, IDYES}; // not a PAL16L8: a PAL16R4
    stand_in::WithWindow(ATF16V8B, [&](HWND dlg) {
        LoadJEDEC(dlg);
        const engine::ControlState& editor = stand_in::Editor(dlg);
        EXPECT_NE(editor.text.find("QF2194"), std::string::npos) << editor.text;
        EXPECT_TRUE(editor.modified);
    });
    EXPECT_EQ(mapreport.refusal, kMapAccepted);
    EXPECT_EQ(gal, ATF16V8B);
    // The working map is the conversion: registered mode (SYN 0, AC0 1), pin 17 registered.
    EXPECT_EQ(fusemap[2192], 0);
    EXPECT_EQ(fusemap[2193], 1);
    EXPECT_EQ(fusemap[2120 + 2], 0);
    EXPECT_EQ(fusemap[32 + 0], 0);
    const std::vector<std::string> said = Messages();
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], "The fuse map has 2048 fuses: it is the dump of a PAL16L8, PAL16R4, "
                       "PAL16R6 or PAL16R8, not a map for the ATF16V8B.\n\nIs it a PAL16L8? It "
                       "is then converted into a map for the ATF16V8B.");
    EXPECT_NE(said[1].find("Is it a PAL16R4?"), std::string::npos);
    EXPECT_EQ(said[2], "The PAL16R4 dump is converted into a map for the ATF16V8B in "
                       "registered mode: same logic as the PAL16R4, 8 outputs.\n\nThe map is in "
                       "the editor, not saved yet.");
}

TEST_F(PalDumpLoadTest, CancelOrAPalNoGalHoldsLeavesTheDumpUnconverted) {
    answers = {IDCANCEL};
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
        LoadJEDEC(dlg);
        EXPECT_EQ(stand_in::Editor(dlg).text.find("PAL16R4 read by"), 0u);
        EXPECT_FALSE(stand_in::Editor(dlg).modified);
    });
    EXPECT_NE(mapreport.refusal, kMapAccepted);
    EXPECT_EQ(Messages().back(), "The PAL dump was not converted: no PAL type was chosen");
    // A PAL20L8 dump for a GAL16V8: the package differs.
    WriteFileBytes(chosen, "\x02*QF2560*F1*\x03");
    answers = {IDYES};
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) { LoadJEDEC(dlg); });
    EXPECT_NE(mapreport.refusal, kMapAccepted);
    EXPECT_NE(Messages().back().find("goes onto the GAL20V8, GAL22V10"), std::string::npos)
        << Messages().back();
    // A GAL map is no dump: nothing is asked.
    const size_t before = Messages().size();
    WriteFileBytes(chosen, "\x02*QF2194*F0*\x03");
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) { LoadJEDEC(dlg); });
    EXPECT_EQ(mapreport.refusal, kMapAccepted);
    EXPECT_EQ(Messages().size(), before);
}

TEST_F(PalDumpLoadTest, ADumpWithoutQFIsAskedAboutAndNotTakenAsAMapAfterCancel) {
    // The same dump as real ones are written: no QF, its fuses ending at 2047.
    std::string dump = kDump;
    dump.replace(dump.find("*QP000020*QF002048*F0*"), 22, "*QP000020*F0*");
    dump.replace(dump.find("\n*\x03"), 4, "\n*L02016 00000000000000000000000000000000*\x03");
    WriteFileBytes(chosen, dump);
    answers = {IDCANCEL};
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
        LoadJEDEC(dlg);
        EXPECT_EQ(Messages().front().find("The fuse map has 2048 fuses: it is the dump of a "
                                          "PAL16L8"),
                  0u);
        // Write GAL's reading of the editor refuses it as a dump.
        EXPECT_EQ(CheckJEDEC(dlg), 0);
    });
    EXPECT_EQ(mapreport.refusal, kMapPalDump);
    EXPECT_EQ(Messages().back(), "The fuse map gives no fuse count (QF) and its fuses end at "
                                 "2048, a PAL's count: it is a PAL's dump, which sets none of "
                                 "the GAL16V8's mode fuses. Convert it for the GAL16V8 first.");
    // With the mode fuses set it is a GAL map: nothing is asked.
    const size_t before = Messages().size();
    dump.replace(dump.find("*\x03"), 2, "*L02192 10*\x03");
    WriteFileBytes(chosen, dump);
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) { LoadJEDEC(dlg); });
    EXPECT_EQ(mapreport.refusal, kMapAccepted);
    EXPECT_EQ(Messages().size(), before);
}

} // namespace
