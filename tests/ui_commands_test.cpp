// The seven device commands end to end: the person clicks in the main window, the program
// runs the operation on the emulated board, and the chip, the editor and the messages show
// the result. Every run also checks that no electrical rule of the board was broken.
#include "tests/ui_test_program.h"

#include <array>
#include <string>
#include <vector>

#include "board/chip.h"
#include "board/faults.h"
#include "notice/outcome.h"
#include "jedec/jedec_writer.h"
#include "session/session.h"

namespace {

using namespace ui_test;

constexpr int kRead = kCmdReadGAL, kWrite = kCmdWriteGAL, kErase = kCmdEraseGAL,
              kWritePes = kCmdWritePES, kSecurity = kCmdSecurity, kEraseAll = kCmdEraseAll,
              kVerify = kCmdVerifyGAL;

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
        for (const std::string& anomaly : board_.Anomalies())
            ADD_FAILURE() << anomaly;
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
        // The checksum line is taken from the working map, as Read GAL leaves it.
        std::vector<char> text(kGalBufferSize + 1, 0);
        std::vector<char> saved(fusemap, fusemap + kFuseMapSize);
        std::copy(map.begin(), map.end(), fusemap);
        FormatJEDEC(type, map.data(), text.data());
        std::copy(saved.begin(), saved.end(), fusemap);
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
        board::Chip chip = board::BlankChip(board_test::ChipOf(type));
        for (board::Bits& row : chip.array)
            std::fill(row.begin(), row.end(), 0);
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
    board_.NewChip(board_test::ChipOf(type));
    const std::vector<char> written = Pattern(type, 0);
    const std::string text = Jedec(type, written);
    const std::vector<char> changed = Pattern(type, 1);
    const std::string other = Jedec(type, changed);
    // The fuses a failed verify must name: where the chip (written) and the map differ.
    std::vector<int16_t> differing;
    for (int i = 0; i < galinfo[type].fuses; ++i)
        if (written[i] != changed[i]) differing.push_back(static_cast<int16_t>(i));
    MessageBoxScript boxes{IDOK, IDOK};
    Run([&](HWND dlg) {
        Choose(dlg, type);
        engine::UserType(dlg, kEditor, text);
        engine::UserClick(dlg, kWrite);
        EXPECT_EQ(TheParameterAnswer().captions, std::vector<std::string>{"Write GAL"});
        EXPECT_EQ(result.outcome, Outcome::Done);
        // Only the type's fuses are compared: what lies beyond them in the maps differs.
        std::fill(backup + galinfo[type].fuses, backup + kFuseMapSize, 1);
        engine::UserClick(dlg, kVerify);
        EXPECT_EQ(result.outcome, Outcome::VerifyOk);
        engine::UserType(dlg, kEditor, other);
        engine::UserClick(dlg, kVerify);
        EXPECT_EQ(result.outcome, Outcome::VerifyFailed);
        EXPECT_EQ(std::vector<int16_t>(result.differing, result.differing + result.differences),
                  differing);
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Verify ok.", "Verify failed!"}));
        EXPECT_EQ(EditorText(dlg), other); // Verify leaves the editor alone
        // Read GAL replaces the edited, unsaved text and leaves it unchanged.
        engine::UserClick(dlg, kRead);
        EXPECT_EQ(EditorText(dlg), Jedec(type, written));
        EXPECT_FALSE(engine::Control(dlg, kEditor)->modified);
        EXPECT_TRUE(std::equal(written.begin(), written.begin() + galinfo[type].fuses, fusemap));
        engine::UserClose(dlg); // closes without a question
    });
    for (const engine::MessageBoxCall& box : Boxes()) {
        EXPECT_EQ(box.caption, "Morvenix");
        EXPECT_EQ(box.flags, 0u);
    }
    EXPECT_EQ(Beeps(), (std::vector<UINT>{0, 0})); // the default sound for both results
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
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                                 "PES indicates a different GAL type than selected. Change to "
                                 "detected GAL type GAL20V8?"});
}

TEST_F(Commands, WriteGalAsksForTheSecurityFuseWhateverBecameOfTheWrite) {
    struct Case {
        const char* name;
        int pulse; // 0: the write is cancelled in the parameter dialog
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
            board_.NewChip(board_test::ChipOf(type));
            TheParameterAnswer() = kUsualAnswer;
            TheParameterAnswer().pulse = c.pulse;
            MessageBoxScript boxes{c.answer, IDNO}; // No: the typed text is not saved
            Run([&](HWND dlg) {
                Choose(dlg, type);
                engine::UserType(dlg, kEditor, Jedec(type, Pattern(type, 3), true));
                engine::UserClick(dlg, kWrite);
                engine::UserClose(dlg);
            });
            EXPECT_EQ(boxes.Texts().front(), kSecurityQuestion);
            EXPECT_EQ(Boxes().front().flags, 0x134u); // No is the default
            EXPECT_EQ(Boxes().front().caption, "Morvenix");
            EXPECT_EQ(Beeps().front(), 0x30u);
            EXPECT_EQ(TheParameterAnswer().captions, c.dialogs);
            EXPECT_EQ(!ArrayIs(board_.GetChip(), 1), c.programmed);
            EXPECT_EQ(board_.Security(), c.security);
        }
    }
}

TEST_F(Commands, WriteGalWithoutG1AsksNothing) {
    board_.NewChip(board::ChipType::ATF16V8B);
    MessageBoxScript boxes{IDNO}; // only for the exit question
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
    const char* const bad = "*QF2194*L0000 0120*";
    struct Case {
        int command;
        const char* text;
        const char* message;
        std::vector<UINT> beeps; // the exit question's sound comes last
    } cases[] = {
        {kWrite, "", "Load a JEDEC fuse map first", {0x20}}, // a plain box: no sound
        {kVerify, "", "Load a JEDEC fuse map first", {0x20}},
        {kWrite, bad, "Error in JEDEC", {0x30, 0x20}},
        {kVerify, bad, "Error in JEDEC", {0x30, 0x20}}, // never "Verify failed!"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " / command " + std::to_string(c.command));
        TheParameterAnswer() = kUsualAnswer;
        MessageBoxScript boxes{IDOK, IDNO};
        size_t writesAtStart = 0;
        Run([&](HWND dlg) {
            Choose(dlg, GAL16V8);
            writesAtStart = Writes().size();
            engine::UserType(dlg, kEditor, c.text);
            engine::UserClick(dlg, c.command);
            engine::UserClose(dlg);
        });
        EXPECT_EQ(boxes.Texts(),
                  (std::vector<std::string>{c.message, "JEDEC fuse map changed, save ?"}));
        EXPECT_EQ(Boxes()[0].flags, 0x30u);
        EXPECT_EQ(Boxes()[0].caption, "Morvenix");
        EXPECT_EQ(Beeps(), c.beeps);
        EXPECT_EQ(TheParameterAnswer().shown, 0);
        EXPECT_EQ(Writes().size(), writesAtStart); // the board was not touched
    }
}

// Write GAL and Verify GAL take the first 16383 characters of the editor; a text cut there
// inside a field is refused at the cut, and nothing is written.
TEST_F(Commands, WriteAndVerifyRefuseATextCutAtThe16383rdCharacter) {
    board_.NewChip(board::ChipType::GAL16V8);
    const std::vector<char> map = Pattern(GAL16V8, 7);
    // The map's text ends with a second checksum field, its own value padded with leading
    // zeros to reach 16383 characters: cut there, the field has no '*' after it.
    std::string text = Jedec(GAL16V8, map);
    const std::string sum = text.substr(text.rfind("\r\nC") + 3, 4);
    text += "C" + std::string(16383 - 5 - text.size(), '0') + sum;
    ASSERT_EQ(text.size(), 16383u);
    text += "x*";
    MessageBoxScript boxes{IDOK, IDOK, IDNO};
    size_t writesAtStart = 0;
    Run([&](HWND dlg) {
        Choose(dlg, GAL16V8);
        engine::UserType(dlg, kEditor, text);
        writesAtStart = Writes().size();
        engine::UserClick(dlg, kWrite);
        EXPECT_EQ(Item(dlg, kEditor).selStart, 16383);
        engine::UserClick(dlg, kVerify);
        EXPECT_EQ(EditorText(dlg), text); // the editor keeps the whole text
        engine::UserClose(dlg);
    });
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Error in JEDEC", "Error in JEDEC",
                                                       "JEDEC fuse map changed, save ?"}));
    EXPECT_EQ(TheParameterAnswer().shown, 0);
    EXPECT_EQ(Writes().size(), writesAtStart); // the board was not touched
}

TEST_F(Commands, DecliningTheSignatureStopsEveryCommandBeforeTheDevice) {
    for (int command : {kRead, kWrite, kVerify, kErase, kSecurity, kEraseAll}) {
        SCOPED_TRACE(command);
        ProgrammedChip(GAL20V8, false);
        const std::vector<uint8_t> signature = board_.Signature();
        const std::string text = Jedec(GAL16V8, Pattern(GAL16V8, 1), true);
        TheParameterAnswer() = kUsualAnswer;
        MessageBoxScript boxes{IDCANCEL, IDNO}; // the type question, then the exit question
        Run([&](HWND dlg) {
            Choose(dlg, GAL16V8);
            engine::UserType(dlg, kEditor, text);
            engine::UserClick(dlg, command);
            EXPECT_EQ(result.outcome, Outcome::Cancelled);
            EXPECT_EQ(EditorText(dlg), text);
            EXPECT_EQ(gal, GAL16V8);
            engine::UserClose(dlg);
        });
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{
                                     "PES indicates a different GAL type than selected. Change "
                                     "to detected GAL type GAL20V8?",
                                     "JEDEC fuse map changed, save ?"}));
        EXPECT_EQ(TheParameterAnswer().shown, 0);
        EXPECT_TRUE(ArrayIs(board_.GetChip(), 0));
        EXPECT_FALSE(board_.Security());
        EXPECT_EQ(board_.Signature(), signature);
    }
}

// With the socket empty or the chip turned round, every command that would drive the chip
// stops at the signature check with the window's box, before VPP is ever raised.
TEST_F(Commands, NoChipInTheSocketIsToldBeforeAnythingIsDriven) {
    for (const char* fault : {"empty", "reversed"}) {
        board::Faults faults;
        std::string error;
        ASSERT_TRUE(board::AddFault(fault, &faults, &error)) << error;
        board_.SetFaults(faults);
        for (int command : {kRead, kWrite, kVerify, kErase, kSecurity, kEraseAll}) {
            SCOPED_TRACE(std::string(fault) + " " + std::to_string(command));
            board_.NewChip(board_test::ChipOf(GAL16V8));
            const std::string text = Jedec(GAL16V8, Pattern(GAL16V8, 1), true);
            TheParameterAnswer() = kUsualAnswer;
            MessageBoxScript boxes{IDOK, IDNO}; // the box, then the exit question
            Run([&](HWND dlg) {
                Choose(dlg, GAL16V8);
                engine::UserType(dlg, kEditor, text);
                engine::UserClick(dlg, command);
                EXPECT_EQ(result.outcome, Outcome::NoChip);
                engine::UserClose(dlg);
            });
            ASSERT_FALSE(boxes.Texts().empty());
            EXPECT_EQ(boxes.Texts()[0], kNoChipAnswers);
            EXPECT_EQ(TheParameterAnswer().shown, 0);
            EXPECT_TRUE(ArrayIs(board_.GetChip(), 1));
            for (const board::Pulse& pulse : board_.Pulses())
                EXPECT_FALSE(pulse.vpp) << "a pulse with VPP on at " << pulse.startMicros;
        }
    }
    board_.SetFaults(board::Faults{});
}

TEST_F(Commands, EraseGalAsksFirstOnlyForAMaster) {
    struct Case {
        const char* name;
        bool master;
        int answer; // 0: no question expected
        bool erased;
    } cases[] = {
        {"no master bit", false, 0, true},
        {"master, No", true, IDNO, false},
        {"master, Yes", true, IDYES, true},
    };
    for (GALTYPE type : {GAL16V8, GAL22V10}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(galinfo[type].name) + ", " + c.name);
            ProgrammedChip(type, c.master);
            TheParameterAnswer() = kUsualAnswer;
            MessageBoxScript boxes;
            if (c.answer) boxes.Push(c.answer);
            Run([&](HWND dlg) {
                Choose(dlg, type);
                engine::UserClick(dlg, kErase);
                engine::UserClose(dlg);
            });
            if (c.answer) {
                ASSERT_EQ(boxes.Texts().size(), 1u);
                EXPECT_EQ(boxes.Texts()[0], "GAL is a MASTER, still erase?");
                EXPECT_EQ(Boxes()[0].flags, 0x114u);
                EXPECT_EQ(Boxes()[0].caption, "Morvenix");
                EXPECT_EQ(Beeps(), std::vector<UINT>{0x10});
            }
            EXPECT_EQ(ArrayIs(board_.GetChip(), 1), c.erased);
            EXPECT_EQ(TheParameterAnswer().captions, c.erased
                                                         ? std::vector<std::string>{"Erase GAL"}
                                                         : std::vector<std::string>{});
        }
    }
}

TEST_F(Commands, EraseAllAndSecurityAskEveryTime) {
    struct Case {
        int command;
        int answer;
        const char* question;
        const char* dialog; // null: nothing is done
    } cases[] = {
        {kEraseAll, IDNO, kEraseAllQuestion, nullptr},
        {kEraseAll, IDYES, kEraseAllQuestion, "Erase All"},
        {kSecurity, IDNO, kSecurityQuestion, nullptr},
        {kSecurity, IDYES, kSecurityQuestion, "Burn Security"},
    };
    for (GALTYPE type : {ATF16V8B, GAL22V10}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(galinfo[type].name) + ", " + c.question);
            board_.NewChip(board_test::ChipOf(type));
            const std::vector<uint8_t> signature = board_.Signature();
            TheParameterAnswer() = kUsualAnswer;
            MessageBoxScript boxes{c.answer};
            Run([&](HWND dlg) {
                Choose(dlg, type);
                engine::UserClick(dlg, c.command);
                engine::UserClose(dlg);
            });
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.question});
            EXPECT_EQ(Boxes()[0].flags, 0x134u);
            EXPECT_EQ(Boxes()[0].caption, "Morvenix");
            EXPECT_EQ(Beeps(), std::vector<UINT>{0x30});
            EXPECT_EQ(TheParameterAnswer().captions,
                      c.dialog ? std::vector<std::string>{c.dialog} : std::vector<std::string>{});
            const bool done = c.dialog != nullptr;
            if (c.command == kEraseAll) {
                EXPECT_EQ(board_.Signature() != signature, done);
                if (done) {
                    EXPECT_EQ(board_.Signature(), std::vector<uint8_t>(signature.size(), 0xFF));
                }
            } else {
                EXPECT_EQ(board_.Security(), done);
            }
        }
    }
}

TEST_F(Commands, WritePesNeedsPortAndTypeChosenByHand) {
    struct Case {
        bool port;
        const char* message;
    } cases[] = {{false, "Select LPT port first"}, {true, "Select a GAL type first"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const uint16_t none[3] = {0, 0, 0};
        const uint16_t one[3] = {kBase, 0, 0};
        SetPrinterPortTable(c.port ? one : none);
        MessageBoxScript boxes{IDOK};
        // No responder for the signature editor: opening it would fail the test.
        Run([&](HWND dlg) {
            engine::UserClick(dlg, kWritePes);
            engine::UserClose(dlg);
        });
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(Boxes()[0].flags, 0x30u);
        EXPECT_EQ(Boxes()[0].caption, "Morvenix");
        EXPECT_EQ(Beeps(), std::vector<UINT>{0x30});
        EXPECT_EQ(TheParameterAnswer().shown, 0);
    }
}

TEST_F(Commands, EveryDeviceCommandWithoutAPortSaysSoAndDoesNothingElse) {
    // No port anywhere: the list stays empty. The editor holds a usable map, so each command
    // would otherwise go on to the signature (and an all-ones "blank chip" read from nowhere).
    const uint16_t none[3] = {0, 0, 0};
    SetPrinterPortTable(none);
    const std::string text = Jedec(GAL16V8, Pattern(GAL16V8, 1), true);
    for (int command : {kRead, kWrite, kErase, kSecurity, kEraseAll, kVerify}) {
        SCOPED_TRACE("command " + std::to_string(command));
        MessageBoxScript boxes{IDOK};
        const size_t accesses = recorder_.accesses.size();
        Run([&](HWND dlg) {
            engine::UserSelect(dlg, kTypeList, 0);
            engine::UserType(dlg, kEditor, text);
            SendDlgItemMessage(dlg, kEditor, EM_SETMODIFY, 0, 0);
            engine::UserClick(dlg, command);
            EXPECT_EQ(EditorText(dlg), text);
            engine::UserClose(dlg);
        });
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Select LPT port first"});
        EXPECT_EQ(Boxes()[0].flags, 0x30u);
        EXPECT_EQ(TheParameterAnswer().shown, 0);
        EXPECT_EQ(recorder_.accesses.size(), accesses);
    }
}

TEST_F(Commands, WritePesStartsFromTheChipsSignatureAndWritesTheEditedBytes) {
    struct Case {
        GALTYPE type;
        std::vector<uint8_t> typed;
    } cases[] = {
        {GAL16V8, {0x12, 0x03, 0x1A, 0xA1, 0x00, 0x5A, 0xC3, 0x01}},
        {GAL22V10, {0x00, 0x01, 0x48, 0x8F, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(galinfo[c.type].name);
        board_.NewChip(board_test::ChipOf(c.type));
        std::memset(pes, 0, sizeof pes); // nothing read since start: the chip's is read first
        const std::vector<uint8_t> chip = board_.Signature();
        TheParameterAnswer() = kUsualAnswer;
        int editors = 0;
        engine::SetDialogResponder(kSignatureDialog, [&](HWND editor) {
            ++editors;
            for (size_t i = 0; i < c.typed.size(); ++i) {
                char shown[4];
                std::snprintf(shown, sizeof shown, "%02X", chip[i]);
                EXPECT_EQ(engine::Control(editor, kSignatureFirstEdit + static_cast<int>(i))->text, shown);
                char text[4];
                std::snprintf(text, sizeof text, "%02x", c.typed[i]);
                engine::UserType(editor, kSignatureFirstEdit + static_cast<int>(i), text);
            }
            engine::UserClick(editor, IDOK);
        });
        Run([&](HWND dlg) {
            Choose(dlg, c.type);
            engine::UserClick(dlg, kWritePes);
            engine::UserClose(dlg);
        });
        EXPECT_EQ(editors, 1);
        EXPECT_EQ(TheParameterAnswer().captions, std::vector<std::string>{"Write PES"});
        EXPECT_EQ(board_.Signature(), c.typed);
    }
}

TEST_F(Commands, WritePesCancelledInTheEditorWritesNothing) {
    board_.NewChip(board::ChipType::GAL16V8);
    const std::vector<uint8_t> signature = board_.Signature();
    engine::SetDialogResponder(kSignatureDialog, [](HWND editor) {
        engine::UserType(editor, 111, "05");
        engine::UserClick(editor, IDCANCEL);
    });
    Run([&](HWND dlg) {
        Choose(dlg, GAL16V8);
        engine::UserClick(dlg, kWritePes);
        engine::UserClose(dlg);
    });
    EXPECT_EQ(TheParameterAnswer().shown, 0);
    EXPECT_EQ(board_.Signature(), signature);
    EXPECT_EQ(pes[1], 0x05); // the typed byte stays for the next opening
}

} // namespace

namespace {

// Type GAL16V8 with a GAL16V8 map, a GAL22V10 in the socket (and the reverse): Yes to the
// detected type switches the type list, and the map, read again for that type, is refused
// with the sentence morvenix-cli prints too; the chip is never powered for programming.
TEST_F(Commands, AFamilySwitchAfterTheSignatureRefusesTheMapLaidOutForTheOtherFamily) {
    struct Case {
        GALTYPE selected, chip;
        int button;
    };
    for (const Case& c : {Case{GAL16V8, GAL22V10, kWrite}, Case{GAL16V8, GAL22V10, kVerify},
                          Case{GAL22V10, GAL16V8, kWrite}}) {
        SCOPED_TRACE(std::string(galinfo[c.selected].name) + " map, " + galinfo[c.chip].name +
                     (c.button == kWrite ? ", Write GAL" : ", Verify GAL"));
        board_.NewChip(board_test::ChipOf(c.chip));
        const board::Chip before = board_.GetChip();
        TheParameterAnswer() = kUsualAnswer;
        MessageBoxScript boxes{IDYES, IDOK, IDNO}; // switch, the refusal, do not save
        Run([&](HWND dlg) {
            Choose(dlg, c.selected);
            engine::UserType(dlg, kEditor, Jedec(c.selected, Pattern(c.selected, 5)));
            engine::UserClick(dlg, c.button);
            EXPECT_EQ(gal, c.chip);
            EXPECT_EQ(engine::Control(dlg, kTypeList)->selection, c.chip - 1);
            engine::UserClose(dlg);
        });
        ASSERT_GE(boxes.Texts().size(), 2u);
        EXPECT_EQ(boxes.Texts()[0], std::string("PES indicates a different GAL type than "
                                                "selected. Change to detected GAL type ") +
                                        galinfo[c.chip].name + "?");
        EXPECT_EQ(boxes.Texts()[1], OtherLayoutSentence(c.chip, c.selected));
        EXPECT_EQ(Boxes()[1].flags, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
        EXPECT_EQ(result.outcome, Outcome::OtherLayout);
        EXPECT_TRUE(TheParameterAnswer().captions.empty()) << "no pulse was asked for";
        for (const board::Pulse& p : board_.Pulses())
            EXPECT_FALSE(p.vpp) << "VPP raised at row " << p.row;
        EXPECT_EQ(board_.GetChip().array, before.array);
        // Reading the signature through the selected family's addressing first addresses a
        // row the chip in the socket does not have: a read, and expected here.
        EXPECT_TRUE(board_.Rules().empty()) << board_.RulesText();
        board_.ResetRecords();
    }
}

} // namespace
