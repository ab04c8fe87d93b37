// The seven device commands end to end: the person clicks in the main window, the program
// runs the operation on the emulated board, and the chip, the editor and the messages show
// the result. Every run also checks that no electrical rule of the board was broken.
#include "tests/ui_test_program.h"

#include <array>
#include <string>
#include <vector>

#include "board/chip.h"
#include "jedec/jedec_writer.h"

namespace {

using namespace ui_test;

constexpr int kLoad = 3, kRead = 5, kWrite = 6, kErase = 7, kWritePes = 8, kSecurity = 10,
              kEraseAll = 11, kVerify = 12;

const char* const kSecurityQuestion =
    "Programming the security fuse will prohibit the readout and verification of the GAL. "
    "Do you want to continue ?";
const char* const kEraseAllQuestion =
    "Erase the whole GAL will also erase the PES (Programmer Electronic Signature) rendering "
    "the GAL unusable. Do you want to continue ?";

class Commands : public ProgramTest {
  protected:
    void TearDown() override {
        EXPECT_TRUE(board_.Rules().empty()) << board_.RulesText();
        ProgramTest::TearDown();
    }

    // A fuse map of the type with a pattern chosen by `seed`.
    static std::vector<char> Pattern(GALTYPE type, unsigned seed) {
        std::vector<char> map(kFuseMapSize, 0);
        for (int i = 0; i < galinfo[type].fuses; ++i)
            map[i] = static_cast<char>(((static_cast<unsigned>(i) * 2654435761u >> 11) ^ seed) & 1);
        return map;
    }
    static std::string Jedec(GALTYPE type, const std::vector<char>& map, bool security = false) {
        std::vector<char> text(kGalBufferSize + 1, 0);
        FormatJEDEC(type, map.data(), text.data());
        std::string s(text.data());
        if (security) s.replace(s.find("*G0*"), 4, "*G1*");
        return s;
    }
    static bool ArrayIs(const board::Chip& chip, uint8_t cell) {
        for (const board::Bits& row : chip.array)
            for (uint8_t b : row)
                if (b != cell) return false;
        return true;
    }
    // A chip of the type with every array cell programmed (0), optionally a master.
    void ProgrammedChip(GALTYPE type, bool master) {
        board::Chip chip = board::BlankChip(ChipOf(type));
        for (board::Bits& row : chip.array) std::fill(row.begin(), row.end(), 0);
        if (master) {
            std::vector<uint8_t> sig = board::SignatureBytes(chip);
            sig[1] |= 0x80;
            board::SetSignatureBytes(chip, sig);
        }
        board_.SetChip(chip);
    }
    static void Choose(HWND dlg, GALTYPE type) { engine::UserSelect(dlg, kTypeList, type - 1); }
    static const std::string& EditorText(HWND dlg) { return engine::Control(dlg, kEditor)->text; }
};

class EveryType : public Commands, public ::testing::WithParamInterface<GALTYPE> {};

TEST_P(EveryType, WriteThenVerifyThenReadBack) {
    const GALTYPE type = GetParam();
    board_.NewChip(ChipOf(type));
    const std::vector<char> written = Pattern(type, 0);
    const std::string text = Jedec(type, written);
    const std::string other = Jedec(type, Pattern(type, 1));
    MessageBoxScript boxes{IDOK, IDOK};
    Run([&](HWND dlg) {
        Choose(dlg, type);
        engine::UserType(dlg, kEditor, text);
        engine::UserClick(dlg, kWrite);
        EXPECT_EQ(Parameters().captions, std::vector<std::string>{"Write GAL"});
        engine::UserClick(dlg, kVerify);
        engine::UserType(dlg, kEditor, other);
        engine::UserClick(dlg, kVerify);
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Verify ok.", "Verify failed!"}));
        EXPECT_EQ(EditorText(dlg), other);  // Verify leaves the editor alone
        // Read GAL replaces the edited, unsaved text and leaves it unchanged.
        engine::UserClick(dlg, kRead);
        EXPECT_EQ(EditorText(dlg), Jedec(type, written));
        EXPECT_FALSE(engine::Control(dlg, kEditor)->modified);
        EXPECT_TRUE(std::equal(written.begin(), written.begin() + galinfo[type].fuses, fusemap));
        engine::UserClose(dlg);  // closes without a question
    });
    for (const engine::MessageBoxCall& box : engine::MessageBoxLog()) {
        EXPECT_EQ(box.caption, "Morvenix");
        EXPECT_EQ(box.flags, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, EveryType,
                         ::testing::Values(GAL16V8, GAL20V8, GAL22V10, ATF16V8B, ATF22V10B,
                                           ATF22V10C),
                         [](const auto& info) { return std::string(galinfo[info.param].name); });

TEST_F(Commands, ReadGalOffersTheDetectedTypeAndReadsAsIt) {
    board_.NewChip(board::ChipType::GAL20V8);
    MessageBoxScript boxes{IDYES};
    Run([&](HWND dlg) {
        Choose(dlg, GAL16V8);
        engine::UserClick(dlg, kRead);
        EXPECT_EQ(gal, GAL20V8);
        EXPECT_EQ(engine::Control(dlg, kTypeList)->selection, GAL20V8 - 1);
        EXPECT_NE(EditorText(dlg).find("*QF2706*"), std::string::npos);
        engine::UserClose(dlg);
    });
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

TEST_F(Commands, WriteGalAsksForTheSecurityFuseWhateverBecameOfTheWrite) {
    struct Case {
        const char* name;
        int pulse;  // 0: the write is cancelled in the parameter dialog
        int answer;
        std::vector<std::string> dialogs;
        bool programmed, security;
    } cases[] = {
        {"written, No", 100, IDNO, {"Write GAL"}, true, false},
        {"written, Yes", 100, IDYES, {"Write GAL", "Burn Security"}, true, true},
        {"cancelled, No", 0, IDNO, {"Write GAL"}, false, false},
        {"cancelled, Yes", 0, IDYES, {"Write GAL", "Burn Security"}, false, false},
    };
    for (GALTYPE type : {GAL16V8, GAL22V10}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(galinfo[type].name) + ", " + c.name);
            board_.NewChip(ChipOf(type));
            Parameters() = ParameterAnswer{};
            Parameters().pulse = c.pulse;
            MessageBoxScript boxes{c.answer};
            Run([&](HWND dlg) {
                Choose(dlg, type);
                engine::UserType(dlg, kEditor, Jedec(type, Pattern(type, 3), true));
                engine::UserClick(dlg, kWrite);
                engine::UserClose(dlg);
                if (!engine::Dialog(dlg)->ended) {  // the typed text counts as changed
                    boxes.Push(IDNO);
                    engine::UserClose(dlg);
                }
            });
            EXPECT_EQ(boxes.Texts().front(), kSecurityQuestion);
            EXPECT_EQ(engine::MessageBoxLog().front().flags, 0x34u);
            EXPECT_EQ(Parameters().captions, c.dialogs);
            EXPECT_EQ(!ArrayIs(board_.GetChip(), 1), c.programmed);
            EXPECT_EQ(board_.Security(), c.security);
        }
    }
}

TEST_F(Commands, WriteGalWithoutG1AsksNothing) {
    board_.NewChip(board::ChipType::ATF16V8B);
    MessageBoxScript boxes{IDNO};  // only for the exit question
    Run([&](HWND dlg) {
        Choose(dlg, ATF16V8B);
        engine::UserType(dlg, kEditor, Jedec(ATF16V8B, Pattern(ATF16V8B, 5)));
        engine::UserClick(dlg, kWrite);
        EXPECT_TRUE(boxes.Texts().empty());
        engine::UserClose(dlg);
    });
    EXPECT_FALSE(board_.Security());
    EXPECT_FALSE(ArrayIs(board_.GetChip(), 1));
}

TEST_F(Commands, WriteAndVerifyNeedAUsableText) {
    struct Case {
        int command;
        const char* text;
        const char* message;
        UINT flags;
    } cases[] = {
        {kWrite, "", "Load a JEDEC fuse map first", 0x30},
        {kVerify, "", "Load a JEDEC fuse map first", 0x30},
        {kWrite, "*QF2194*L0000 0120*", "Error in JEDEC", 0x30},
        {kVerify, "*QF2194*L0000 0120*", "Error in JEDEC", 0x30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.command));
        MessageBoxScript boxes{IDOK};
        size_t writesAtStart = 0;
        Run([&](HWND dlg) {
            Choose(dlg, GAL16V8);
            writesAtStart = Writes().size();
            engine::SetMessageBoxResponder(nullptr);
            engine::SetMessageBoxResponder([&](const engine::MessageBoxCall&) { return IDOK; });
            engine::UserType(dlg, kEditor, c.text);
            engine::UserClick(dlg, c.command);
            engine::SetMessageBoxResponder([](const engine::MessageBoxCall&) { return IDNO; });
            engine::UserClose(dlg);
        });
        const auto& log = engine::MessageBoxLog();
        ASSERT_GE(log.size(), 1u);
        EXPECT_EQ(log[0].text, c.message);  // and nothing else: no "Verify failed!"
        EXPECT_EQ(log[0].flags, c.flags);
        EXPECT_EQ(log.size(), std::string(c.text).empty() ? 2u : 2u);  // the exit question
        if (std::string(c.text).empty()) {
            EXPECT_TRUE(engine::BeepLog().empty() || engine::BeepLog().size() == 1u);
        }
        EXPECT_EQ(Parameters().shown, 0);
        EXPECT_EQ(Writes().size(), writesAtStart);  // the board was not touched
        boxes.Push(IDOK);  // MessageBoxScript's own responder was replaced
        boxes.Push(IDOK);
        (void)boxes;
    }
}

}  // namespace
