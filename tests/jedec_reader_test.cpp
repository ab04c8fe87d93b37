// The JEDEC reader: the fuse checksum, where the parser accepts or stops on a table of texts,
// what it applies to the fuse map, the checksum question, and CheckJEDEC's report on the
// editor of a stand-in main window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "notice/main_controls.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_reader.h"
#include "jedec/map_reader.h"
#include "platform/engine.h"
#include "tests/support/engine_support.h"
#include "tests/support/stand_in_window.h"
#include "ui/jedec_commands.h"

namespace {

class ReaderTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::SetMessageBoxResponder([this](const engine::MessageBoxCall&) { return answer; });
        memset(fusemap, 0, sizeof fusemap);
    }

    // Where the scanner the map reader runs stops: the offending character, or the length.
    int Parse(const std::string& text) { return ScanFuseMap(text.c_str()).stop; }
    // As the map reader and the window's face take a text: the reader's report, then the
    // checksum question where it says the sum differs; the position where the text was refused,
    // or its length.
    int Read(const std::string& text) {
        gal = UNKNOWN;
        if (!ReadMapAsking(0, text.c_str(), [](int) {})) return mapreport.position;
        return static_cast<int>(text.size());
    }
    std::vector<std::string> Questions() const {
        std::vector<std::string> texts;
        for (const auto& call : engine::MessageBoxLog())
            texts.push_back(call.text);
        return texts;
    }

    int answer = IDOK;
};

TEST_F(ReaderTest, CheckSumPacksEightFusesPerByteLowestFirst) {
    const char ten[] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    memcpy(fusemap, ten, sizeof ten);
    EXPECT_EQ(CheckSum(10), 0x0004);
    EXPECT_EQ(CheckSum(9), 0x0002); // partial last byte, zeros above
    EXPECT_EQ(CheckSum(0), 0);
    EXPECT_EQ(CheckSum(-5), 0);
    fusemap[7] = 5; // any nonzero entry counts as 1
    EXPECT_EQ(CheckSum(8), 0x81);
    memset(fusemap, 1, sizeof fusemap);
    EXPECT_EQ(CheckSum(kFuseMapSize), static_cast<uint16_t>(1250 * 0xFF));
    EXPECT_EQ(CheckSum(kFuseMapSize + 100), CheckSum(kFuseMapSize)); // never past the map
}

// The 29-character example: fuses 0 to 9 give the bytes 0xCD and 0x01.
const std::string kExample = "*QF10*L0000 1011001110*C00CE*";

struct StopCase {
    const char* name;
    std::string text;
    int want; // -1: the whole text is accepted
};

TEST_F(ReaderTest, AcceptsOrStopsAtTheOffendingCharacter) {
    const StopCase cases[] = {
        {"empty text", "", -1},
        {"no asterisk: all header", "L0 2 x QF99 C12 \x80", -1},
        {"checksum example", kExample, -1},
        {"blank between L and number", "*L 0000 1", 2},
        {"letter after the fuse number", "*L0000X", 6},
        {"F with a digit other than 0 and 1", "*F2", 2},
        {"letter after a QF number", "*QF10 x", 6},
        {"L fuse digit 2", "*L0 1012", 7},
        {"G with a digit other than 0 and 1", "*G2", 2},
        {"G followed by text", "*G1 abc", -1},
        {"QF with blanks around its number", "*QF 10 ", -1},
        {"QF with no digits", "*QFx", 3},
        {"QP with letter in the number", "*QP2x", 4},
        {"empty fields", "**L*F*G*QF*QP*C*Q*", -1},
        {"notes, QV0, X0 and unknown letters", "*N any * text*QV0*X0*V0001 XX*l0 2*P 1 2*", -1},
        {"ends inside a field", "*L0003 11", -1},
        {"checksum not hex", "*C12G", 4},
        {"blank after checksum digits starts a new field", "*QF1*C0 L0000 1", -1},
        {"a byte 0x80 in the header and in a skipped field", "\x80\xFF*N \x80\xFF*", -1},
        {"0x80 in an L field's number", "*L00\x80", 4},
        {"0xFF among fuse digits", "*L0 1\xFF", 5},
        {"0x80 after F", "*F\x80", 2},
        {"0xA0 after QF", "*QF\xA0", 3},
        {"0xB0 in the checksum", "*C1\xB0", 3},
        {"0xC0 after G", "*G\xC0", 2},
        {"0x80 after a QP number", "*QP24 \x80", 6},
        // A fuse number that would leave the 10000-entry map stops at its digit.
        {"fuse 9999 is the last", "*L9999 1", -1},
        {"fuse digit at 10000", "*L9999 11", 8},
        {"fuse number 10000", "*L10000 1", 6},
        {"fuse number that would wrap to 1", "*L65537 1", 6},
        {"fuse count 10000 is the largest", "*QF10000*", -1},
        {"fuse count above 10000", "*QF10001", 7},
        {"fuse count that would wrap", "*QF99999", 7},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        memset(fusemap, 0, sizeof fusemap);
        const int want = c.want < 0 ? static_cast<int>(c.text.size()) : c.want;
        EXPECT_EQ(Parse(c.text), want);
    }
    EXPECT_TRUE(Questions().empty());
}

TEST_F(ReaderTest, AppliesFieldsInTextOrder) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int, int>> want; // fuse, value
        int security;
    };
    const Case cases[] = {
        {"L digits with white space among them",
         "*L0002 1 0\r\n1*",
         {{1, 0}, {2, 1}, {3, 0}, {4, 1}},
         0},
        {"F overwrites earlier L fields", "*L0000 11*F0*", {{0, 0}, {1, 0}, {9999, 0}}, 0},
        {"L overrides an earlier F", "*F1*L0001 0*", {{0, 1}, {1, 0}, {2, 1}, {9999, 1}}, 0},
        {"G sets security", "*G1*", {}, 1},
        {"a later G wins", "*G1*G 0*", {}, 0},
        {"Q with another letter passes it over", "*QXL0005 1", {{5, 1}, {6, 0}}, 0},
        {"digits before the stop are applied", "*L0007 11x1", {{7, 1}, {8, 1}, {9, 0}}, 0},
        {"fuse 9999", "*L9999 1", {{9999, 1}}, 0},
        {"white space after checksum digits starts a field", "*C12 L0005 1*C3 G1", {{5, 1}}, 1},
        {"a number that would wrap to fuse 1 writes nothing", "*L65537 1", {{1, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memset(fusemap, 0, sizeof fusemap);
        security = 1; // every parse starts with security 0
        Parse(c.text);
        for (auto [fuse, value] : c.want)
            EXPECT_EQ(fusemap[fuse], value) << "fuse " << fuse;
        EXPECT_EQ(security, c.security);
    }
}

TEST_F(ReaderTest, KeepsFusesTheTextDoesNotReach) {
    memset(fusemap, 1, sizeof fusemap);
    EXPECT_EQ(Parse("*L0010 00*"), 10);
    EXPECT_EQ(fusemap[9], 1);
    EXPECT_EQ(fusemap[10], 0);
    EXPECT_EQ(fusemap[11], 0);
    EXPECT_EQ(fusemap[12], 1);
}

TEST_F(ReaderTest, ChecksumQuestion) {
    struct Case {
        const char* name;
        std::string text;
        int answer;
        std::string question; // empty: no question
        int want;             // -1: whole text
        uint16_t checksum;
    };
    const Case cases[] = {
        {"matching checksum", kExample, IDCANCEL, "", -1, 0x00CE},
        {"lower-case digits, OK", "*QF10*L0000 1011001110*C00cf*", IDOK,
         "Checksum given 00CF calculated 00CE", -1, 0x00CF},
        {"lower-case digits, Cancel", "*QF10*L0000 1011001110*C00cf*", IDCANCEL,
         "Checksum given 00CF calculated 00CE", 23, 0x00CF},
        {"QP alone sums no fuses", "*QP24*L0 0*C1234*", IDOK, "Checksum given 1234 calculated 0000",
         -1, 0x1234},
        {"only the last four digits count", "*QP24*L0 0*C98761234*", IDOK,
         "Checksum given 1234 calculated 0000", -1, 0x1234},
        {"Cancel returns the C of the last checksum field", "*QP1*L0 0*C1*C2 *", IDCANCEL,
         "Checksum given 0002 calculated 0000", 13, 0x0002},
        {"QF with blanks around its number", "*QF 10 *L0 1*C2*", IDOK,
         "Checksum given 0002 calculated 0001", -1, 0x0002},
        {"no QF or QP: not verified", "*L0 1*C1234*", IDCANCEL, "", -1, 0x1234},
        {"checksum 0000: not verified", "*QF10*L0 1*C0000*", IDCANCEL, "", -1, 0},
        {"QF0 and QP0 count as absent", "*QF0*QP0*L0 0*C1234*", IDCANCEL, "", -1, 0x1234},
        // The pin count is a 16-bit int: 65536 wraps to 0, so the text counts as without one.
        {"QP65536 wraps to 0", "*QP65536*L0 0*C1234*", IDCANCEL, "", -1, 0x1234},
        {"QP65537 wraps to 1", "*QP65537*L0 0*C1234*", IDOK, "Checksum given 1234 calculated 0000",
         -1, 0x1234},
        {"a later QF resets the count", "*QF10*QF*L0 1*C1*", IDCANCEL, "", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        answer = c.answer;
        engine::SetMessageBoxResponder([this](const engine::MessageBoxCall&) { return answer; });
        memset(fusemap, 0, sizeof fusemap);
        const int want = c.want < 0 ? static_cast<int>(c.text.size()) : c.want;
        EXPECT_EQ(Read(c.text), want);
        EXPECT_EQ(checksum, c.checksum);
        if (c.question.empty()) {
            EXPECT_TRUE(Questions().empty());
            continue;
        }
        ASSERT_EQ(engine::MessageBoxLog().size(), 1u);
        const engine::MessageBoxCall& call = engine::MessageBoxLog()[0];
        EXPECT_EQ(call.text, c.question);
        EXPECT_EQ(call.caption, "Morvenix");
        EXPECT_EQ(call.flags, MB_OKCANCEL);
        ASSERT_EQ(engine::BeepLog().size(), 1u);
        EXPECT_EQ(engine::BeepLog()[0], 0u);
    }
}

TEST_F(ReaderTest, CheckJEDECPutsTheCaretAtTheError) {
    struct Case {
        const char* name;
        std::string text;
        int answer;
        int want; // 1 accepted, else 0 with the caret at `caret`
        int caret;
    };
    const Case cases[] = {
        {"accepted", kExample, IDCANCEL, 1, 0},
        {"syntax error", "*QF10*\r\nL0000 10X", IDOK, 0, 16},
        {"refused checksum", "*QF10*L0000 1011001110*C00cf*", IDCANCEL, 0, 23},
        {"accepted checksum", "*QF10*L0000 1011001110*C00cf*", IDOK, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        engine::SetMessageBoxResponder([&](const engine::MessageBoxCall&) { return c.answer; });
        stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
            SetDlgItemText(dlg, kEditor, c.text.c_str());
            engine::UserSetFocus(dlg, 101);
            strcpy(galbuffer, c.text.c_str());
            EXPECT_EQ(CheckJEDEC(dlg), c.want);
            std::vector<std::string> errors;
            for (const auto& call : engine::MessageBoxLog())
                if (call.text == "Error in JEDEC") {
                    errors.push_back(call.text);
                    EXPECT_EQ(call.flags, MB_ICONEXCLAMATION);
                    EXPECT_EQ(call.caption, "Morvenix");
                }
            const engine::ControlState& editor = stand_in::Editor(dlg);
            if (c.want == 1) {
                EXPECT_TRUE(errors.empty());
                return;
            }
            EXPECT_EQ(errors.size(), 1u);
            EXPECT_EQ(engine::BeepLog().back(), 0x30u);
            EXPECT_EQ(editor.selStart, c.caret);
            EXPECT_EQ(editor.selEnd, c.caret);
            EXPECT_EQ(engine::Dialog(dlg)->focus, GetDlgItem(dlg, kEditor));
        });
    }
}

} // namespace
