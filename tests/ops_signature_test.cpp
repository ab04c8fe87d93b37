// The electronic signature on the emulated board: reading and writing it for both families,
// the signature check's recognition of every type, its two questions and their answers, and
// the switch of the main window's type list when the user accepts a detected type.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ops/signature.h"
#include "tests/support/ops_support.h"

namespace {

using stand_in::TheStandIn;
using Bytes = std::vector<uint8_t>;

// UNKNOWN is left out because it has no chip to insert; the tests of that type feed SDOUT from a
// script or leave the board without a chip.
constexpr GALTYPE kTypes[] = {GAL16V8, GAL20V8, GAL22V10, ATF16V8B, ATF22V10B, ATF22V10C};
constexpr const char* kUnknownPes = "Unknown or illegal PES, continue?";
// The detected type's name comes from galinfo, so the expected question follows that table and the
// comparison covers the whole text, question mark included.
std::string DifferentType(GALTYPE detected) {
    return std::string("PES indicates a different GAL type than selected. Change to detected GAL "
                       "type ") +
           galinfo[detected].name + "?";
}

// Fixture for tests that put a chip with a chosen signature on the board, run ReadPES, WritePES or
// TestProperGAL, and then compare the globals pes, gal, vpp, progtime and erasetime with what the
// chip holds. Those globals outlive a test case, so a case that checks for "unchanged" has to
// preset them first.
class Signature : public ops_test::OpsTest {
  protected:
    // A chip of `chip`'s type with these signature bytes (padded with zeros to its length).
    void InsertWithSignature(GALTYPE chip, Bytes bytes) {
        board::Chip c = board::BlankChip(board_test::ChipOf(chip));
        // The resize cuts as well as pads: WithText delivers ten bytes, and a type with an
        // eight-byte signature drops the last two here.
        bytes.resize(static_cast<size_t>(galinfo[chip].pesbytes), 0);
        board::SetSignatureBytes(c, bytes);
        board_.SetChip(c);
        // Dropping the records last keeps the insertion itself out of what a test later counts.
        ClearRecords();
    }
    Bytes Pes(int count) const { return Bytes(pes, pes + count); }
    // 7, 8 and 9 differ from every value these tests expect after a derivation, so a parameter
    // that was skipped or wrongly set shows up.
    void PresetParameters() {
        vpp = 7;
        progtime = 8;
        erasetime = 9;
    }
    void ExpectParametersUntouched() {
        EXPECT_EQ(vpp, 7);
        EXPECT_EQ(progtime, 8);
        EXPECT_EQ(erasetime, 9);
    }
};

// The ATF text laid into a signature from `top` down to pes[2].
Bytes WithText(Bytes bytes, const char* text, int top) {
    // Ten bytes is the longest signature used here. The resize must come before the loop, which
    // writes by index up to `top`.
    bytes.resize(10, 0);
    // The text runs backwards through the signature: "F22V10" with top 7 puts 'F' in byte 7 and
    // the final '0' in byte 2. "F16V8" needs top 6 to end at byte 2 as well. A text longer than
    // top + 1 characters would index below zero.
    for (int k = top; *text; k--, text++)
        bytes[k] = static_cast<uint8_t>(*text);
    return bytes;
}

TEST_F(Signature, ReadGivesTheChipsBytesAndLeavesTheRestOfTheBuffer) {
    for (GALTYPE type : kTypes) {
        SCOPED_TRACE(galinfo[type].name);
        Insert(type);
        gal = type;
        unsigned char buffer[12];
        // The buffer is longer than any signature and filled with 0xEE, so a read that runs past
        // pesbytes changes a byte the loop below checks.
        std::memset(buffer, 0xEE, sizeof buffer);
        ReadPES(0, buffer);
        const int n = galinfo[type].pesbytes;
        EXPECT_EQ(Bytes(buffer, buffer + n), board_.Signature());
        for (int k = n; k < 12; k++)
            EXPECT_EQ(buffer[k], 0xEE) << k;
        // One read costs exactly one pulse, at row 58, the same row the write test expects to be
        // programmed. The assertion must stop the test on a wrong count, since the next lines
        // index the first pulse.
        ASSERT_EQ(board_.Pulses().size(), 1u);
        EXPECT_EQ(board_.Pulses()[0].row, 58);
        EXPECT_FALSE(board_.Pulses()[0].pv);
        EXPECT_EQ(board_.Pulses()[0].serial, Is22V10Family(type));
        EXPECT_EQ(TheParameterAnswer().shown, 0); // reading never asks
    }
}

TEST_F(Signature, ReadWithNoTypeTakesEightBytesWithoutSelectingARow) {
    // Bits on SDOUT, first bit of each byte its least significant.
    const Bytes sent = {0x01, 0x80, 0x48, 0xA1, 0x5A, 0x00, 0xFF, 0x3C};
    std::deque<int> bits;
    // Least significant bit first: 0x48 goes out as 0, 0, 0, 1, 0, 0, 1, 0. A reader assembling
    // bytes the other way round would return 0x12.
    for (uint8_t byte : sent)
        for (int b = 0; b < 8; b++)
            bits.push_back((byte >> b) & 1);
    bits.push_back(1); // one more that must not be read
    UseScriptedSdout(bits);
    gal = UNKNOWN;
    unsigned char buffer[12];
    std::memset(buffer, 0xEE, sizeof buffer);
    ReadPES(0, buffer);
    EXPECT_EQ(Bytes(buffer, buffer + 8), sent);
    EXPECT_EQ(buffer[8], 0xEE);
    // Eight bytes of eight bits make 64 status reads, one for each bit. No strobe may occur,
    // because without a type there is no known way to address a row.
    EXPECT_EQ(recorder_.StatusReads(), 64);
    EXPECT_TRUE(recorder_.StrobeWidths().empty());
}

TEST_F(Signature, WriteProgramsTheSignatureRowForBothFamilies) {
    for (GALTYPE type : kTypes) {
        SCOPED_TRACE(galinfo[type].name);
        Insert(type);
        gal = type;
        // The two trailing 0x99 bytes lie beyond even the ten-byte signatures; if WritePES took
        // too many bytes, they would appear in the clocked bits.
        const unsigned char written[12] = {0x11, 0x82, 0x3A, 0xA1, 0x5C, 0xE7,
                                           0x01, 0x80, 0x6D, 0xF0, 0x99, 0x99};
        // The pulse entered in the dialog replaces the derived one: 30 must arrive in progtime
        // and, as milliseconds, in the pulse width checked further down.
        TheParameterAnswer().pulse = 30;
        ConfirmThroughTheDialog(kModeWritePES);
        WritePES(0, written);
        const int n = galinfo[type].pesbytes;
        EXPECT_EQ(board_.Signature(), Bytes(written, written + n));
        EXPECT_EQ(progtime, 30);

        // The bits clocked: power-up's clock with SDIN high, then the signature least
        // significant bit first, on the 22V10 family 52 zeros and the address 58 behind it.
        std::vector<int> want = {1};
        // The byte order is ascending and each byte starts at its lowest bit, so 0x11 contributes
        // 1, 0, 0, 0, 1, 0, 0, 0.
        for (int k = 0; k < n; k++)
            for (int b = 0; b < 8; b++)
                want.push_back((written[k] >> b) & 1);
        if (Is22V10Family(type)) {
            want.insert(want.end(), 52, 0);
            // 58 is 111010 in binary. The ATF22V10C expects five clocked bits, the number from its
            // top bit down without the final 0; the other two types expect all six, lowest bit
            // first. The lists therefore differ in both order and length.
            const std::vector<int> address = type == ATF22V10C ? std::vector<int>{1, 1, 1, 0, 1}
                                                               : std::vector<int>{0, 1, 0, 1, 1, 1};
            want.insert(want.end(), address.begin(), address.end());
        }
        EXPECT_EQ(recorder_.ClockedBits(), want);

        const std::vector<board::Pulse> pulses = ProgramPulses();
        ASSERT_EQ(pulses.size(), 1u);
        EXPECT_EQ(pulses[0].row, 58);
        EXPECT_EQ(pulses[0].serial, Is22V10Family(type));
        EXPECT_TRUE(pulses[0].vpp);
        // On the 22V10 family the 80 signature bits and 52 zeros make 132, with the address bits
        // not counted as data. The other types shift just the 64 signature bits.
        EXPECT_EQ(pulses[0].dataBits, Is22V10Family(type) ? 132 : 64);
        // 30 ms is a lower bound, with at most 100 microseconds of overhead accepted, so a pulse
        // cut short fails as surely as one that is too long.
        EXPECT_GE(pulses[0].widthMicros, 30000u);
        EXPECT_LT(pulses[0].widthMicros, 30100u);
        EXPECT_TRUE(board_.Anomalies().empty()) << board_.Anomalies()[0];

        // Reading back comes after the pulse and bit checks because the read adds records of its
        // own.
        unsigned char back[12] = {};
        ReadPES(0, back);
        EXPECT_EQ(Bytes(back, back + n), Bytes(written, written + n));
    }
}

TEST_F(Signature, CancelledWriteLeavesChipAndRegistersUntouched) {
    for (GALTYPE type : kTypes) {
        Insert(type);
        gal = type;
        const Bytes before = board_.Signature();
        const uint8_t data = port, ctrl = control;
        const unsigned char written[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // 44 stands for an earlier setting: a cancelled dialog must not store its 0 as the new
        // pulse.
        progtime = 44;
        // A pulse of 0 is how the scripted dialog reports Cancel.
        TheParameterAnswer().pulse = 0;
        ConfirmThroughTheDialog(kModeWritePES);
        WritePES(0, written);
        EXPECT_EQ(board_.Signature(), before) << galinfo[type].name;
        // No port access at all is allowed, so the question has to be answered before power-up
        // begins, not between power-up and programming.
        EXPECT_TRUE(recorder_.accesses.empty());
        EXPECT_EQ(port, data);
        EXPECT_EQ(control, ctrl);
        EXPECT_EQ(progtime, 44);
    }
}

TEST_F(Signature, UnknownTypeWritesNothingBetweenPowerUpAndDown) {
    gal = UNKNOWN;
    const unsigned char written[12] = {};
    // The dialog is confirmed here, so it is the missing type and not a cancel that keeps the
    // signature from being written.
    TheParameterAnswer().pulse = 10;
    ConfirmThroughTheDialog(kModeWritePES);
    WritePES(0, written);
    EXPECT_TRUE(board_.Pulses().empty());
    EXPECT_EQ(recorder_.Clocks(), 1); // power-up's own
}

TEST_F(Signature, CheckRecognisesEveryTypeWithoutAsking) {
    struct Case {
        GALTYPE chip;
        Bytes signature; // empty: the chip's blank signature
        GALTYPE want;
    };
    // Byte 2 names the GAL types: 0x1A is a GAL16V8, 0x20 or 0x3A a GAL20V8, 0x48 or 0x49 a
    // GAL22V10. The ATF types are known by their text, and behind "F22V10" byte 1 then chooses:
    // 'B' gives the ATF22V10B, while the 'X' tried here still gives the ATF22V10C.
    const Case cases[] = {
        {GAL16V8, {}, GAL16V8},
        {GAL16V8, {0x00, 0x02, 0x1A, 0x8F}, GAL16V8},
        {GAL20V8, {0x00, 0x02, 0x20}, GAL20V8},
        {GAL20V8, {0x00, 0x02, 0x3A}, GAL20V8},
        {GAL22V10, {}, GAL22V10},
        {GAL22V10, {0x00, 0x00, 0x49}, GAL22V10},
        {GAL22V10, {0x00, 'B', 0x48}, GAL22V10}, // 'B' counts only behind the ATF22V10 text
        {ATF16V8B, {}, ATF16V8B},
        {ATF16V8B, WithText({0x00, 0x05}, "F16V8", 6), ATF16V8B},
        {ATF22V10B, {}, ATF22V10B},
        {ATF22V10C, {}, ATF22V10C},
        {ATF22V10C, WithText({0x00, 'X'}, "F22V10", 7), ATF22V10C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << galinfo[c.chip].name << " -> " << galinfo[c.want].name);
        if (c.signature.empty())
            Insert(c.chip);
        else
            InsertWithSignature(c.chip, c.signature);
        // The window starts with the expected type selected, so detection and selection agree and
        // neither question has a reason to appear.
        stand_in::WithMainWindow(c.want, [&] {
            MessageBoxScript boxes; // any question fails the test
            EXPECT_EQ(TestProperGAL(mainwindow), 1);
            EXPECT_EQ(gal, c.want);
            EXPECT_EQ(TheStandIn().selectionChanges, 0);
        });
        EXPECT_EQ(Pes(galinfo[c.chip].pesbytes), board_.Signature());
        if (IsATF(c.want)) {
            EXPECT_EQ(vpp, 48);
        }
    }
}

TEST_F(Signature, CheckDerivesTheParametersOfTheBlankChips) {
    struct Case {
        GALTYPE type;
        int16_t vpp, progtime, erasetime;
    };
    // vpp counts quarter volts: 66 is 16.50 V and 48 is 12.00 V. The three GAL types reach the
    // same figures through different tables, algorithm 2 in one and algorithm 0 in the other.
    const Case cases[] = {
        {GAL16V8, 66, 10, 100},  // algorithm 2
        {GAL20V8, 66, 10, 100},  // algorithm 2
        {GAL22V10, 66, 10, 100}, // algorithm 0
        {ATF16V8B, 48, 10, 100}, {ATF22V10B, 48, 10, 100}, {ATF22V10C, 48, 10, 100},
    };
    for (const Case& c : cases) {
        Insert(c.type);
        PresetParameters();
        stand_in::WithMainWindow(c.type, [&] { EXPECT_EQ(TestProperGAL(mainwindow), 1); });
        EXPECT_EQ(vpp, c.vpp) << galinfo[c.type].name;
        EXPECT_EQ(progtime, c.progtime) << galinfo[c.type].name;
        EXPECT_EQ(erasetime, c.erasetime) << galinfo[c.type].name;
    }
}

TEST_F(Signature, UnrecognisedSignatureAsksWhetherToContinue) {
    struct Case {
        GALTYPE chip;
        Bytes signature;
    };
    const Case cases[] = {
        {GAL16V8, {0x00, 0x00, 0x00, 0xA1}},
        {GAL16V8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {GAL20V8, {0x00, 0x01, 0x55, 0xA1}},
        {GAL22V10, {0x00, 0x01, 0xFF, 0xA1}},
        {GAL22V10, WithText({0x00, 'B'}, "G22V10", 7)}, // one letter off the ATF text
        {ATF16V8B, WithText({0x00, 'B'}, "F16V9", 6)},
    };
    for (const Case& c : cases) {
        // The chip is inserted and the parameters preset again for each answer, so the No round
        // cannot inherit what the Yes round derived.
        for (int answer : {IDYES, IDNO}) {
            SCOPED_TRACE(testing::Message() << galinfo[c.chip].name << " pes[2]="
                                            << int(c.signature[2]) << " answer " << answer);
            InsertWithSignature(c.chip, c.signature);
            PresetParameters();
            stand_in::WithMainWindow(c.chip, [&] {
                MessageBoxScript boxes{answer};
                // The log may already hold earlier boxes, so the test compares its growth: exactly
                // one new question, with no second one about a different type.
                const size_t logged = engine::MessageBoxLog().size();
                EXPECT_EQ(TestProperGAL(mainwindow), answer == IDYES ? 1 : 0);
                ASSERT_EQ(engine::MessageBoxLog().size(), logged + 1);
                const engine::MessageBoxCall& box = engine::MessageBoxLog().back();
                EXPECT_EQ(box.text, kUnknownPes);
                EXPECT_EQ(box.caption, "Morvenix");
                // 0x24 is MB_YESNO with MB_ICONQUESTION.
                EXPECT_EQ(box.flags, 0x24u);
                EXPECT_EQ(box.owner, mainwindow);
                EXPECT_EQ(gal, c.chip);
                EXPECT_EQ(TheStandIn().selectionChanges, 0);
            });
            // pes holds the new read either way; only Yes derives the parameters.
            EXPECT_EQ(Pes(galinfo[c.chip].pesbytes), board_.Signature());
            if (answer == IDNO) {
                ExpectParametersUntouched();
            } else {
                // Just the erase pulse is common to these cases. The all-0xFF signature, for
                // example, has algorithm 15, which has no table entry and leaves vpp and progtime
                // at their presets.
                EXPECT_EQ(erasetime, 100);
            }
        }
    }
}

TEST_F(Signature, CheckStopsAfterThePortFailureWithoutAskingAboutTheSignature) {
    // A port that cannot be opened reads 0xFF everywhere; those bytes are no signature, and
    // the port's own message is the only one the user gets.
    Insert(GAL16V8);
    // The check runs without a main window here, so the type is set directly instead of through a
    // selection.
    gal = GAL16V8;
    PresetParameters();
    recorder_.openError = "Cannot open /dev/parport0: Permission denied.";
    portio::DetachAllPorts(); // the port is opened again at its next access, and fails
    recorder_.Attach();
    MessageBoxScript boxes{IDOK};
    EXPECT_EQ(TestProperGAL(0), 0);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "LPT1: Cannot open /dev/parport0: Permission denied.");
    EXPECT_EQ(gal, GAL16V8);
    ExpectParametersUntouched();

    // Once the port opens, the next check reads the chip again.
    recorder_.openError.clear();
    // A failed open must not stick: the same call succeeds once the error is gone, and byte 2 of
    // the blank GAL16V8 replaces the 0xFF bytes.
    EXPECT_EQ(TestProperGAL(0), 1);
    EXPECT_EQ(pes[2], 0x1A);
}

TEST_F(Signature, DifferentTypeYesSwitchesTheTypeListAndGalFollows) {
    // The selected type reads the chip the way its own type does, so only the signature names
    // another type.
    struct Case {
        GALTYPE chip;
        Bytes signature; // empty: the chip's blank signature
        GALTYPE selected, detected;
        int16_t vpp; // after the switch
    };
    // Where the two types differ in vpp, the last column proves which one the parameters came
    // from. The second case selects the ATF16V8B, fixed at 48, but must end at 63, which is
    // algorithm 0 for the detected GAL20V8. The fourth must end at 48, though 'B' read by the
    // GAL22V10 table would give 58.
    const Case cases[] = {
        {GAL20V8, {}, GAL16V8, GAL20V8, 66},
        {GAL16V8, {0x00, 0x00, 0x3A}, ATF16V8B, GAL20V8, 63},
        {ATF16V8B, {}, GAL20V8, ATF16V8B, 48},
        {ATF22V10B, {}, GAL22V10, ATF22V10B, 48},
        {ATF22V10B, WithText({0x00, 'C'}, "F22V10", 7), ATF22V10B, ATF22V10C, 48},
        {GAL22V10, {}, ATF22V10B, GAL22V10, 66},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(galinfo[c.detected].name);
        if (c.signature.empty())
            Insert(c.chip);
        else
            InsertWithSignature(c.chip, c.signature);
        stand_in::WithMainWindow(c.selected, [&] {
            MessageBoxScript boxes{IDYES};
            EXPECT_EQ(ops_test::CheckThroughTheSession(), 1);
            ASSERT_FALSE(engine::MessageBoxLog().empty());
            const engine::MessageBoxCall& box = engine::MessageBoxLog().back();
            EXPECT_EQ(box.text, DifferentType(c.detected));
            EXPECT_EQ(box.caption, "Morvenix");
            // 0x23 is MB_YESNOCANCEL with MB_ICONQUESTION; Cancel is needed because No still lets
            // the operation go on with the selected type.
            EXPECT_EQ(box.flags, 0x23u);
            // The list position is one below the GALTYPE value, and a single selection change
            // shows the switch was made once.
            EXPECT_EQ(stand_in::TypeListSelection(), c.detected - 1);
            EXPECT_EQ(TheStandIn().selectionChanges, 1);
            EXPECT_EQ(gal, c.detected);
        });
        EXPECT_EQ(vpp, c.vpp);
    }
}

TEST_F(Signature, DifferentTypeNoKeepsTheTypeAndCancelStops) {
    // An ATF22V10B read as a GAL22V10: 'B' in pes[1] is algorithm 2 for the GAL22V10 table.
    Insert(ATF22V10B);
    PresetParameters();
    stand_in::WithMainWindow(GAL22V10, [&] {
        MessageBoxScript boxes{IDNO};
        EXPECT_EQ(TestProperGAL(mainwindow), 1);
        EXPECT_EQ(gal, GAL22V10);
        EXPECT_EQ(stand_in::TypeListSelection(), GAL22V10 - 1);
        EXPECT_EQ(TheStandIn().selectionChanges, 0);
    });
    // 'B' is 0x42, and its low nibble 2 selects 58 and 40 in the GAL22V10 table. The ATF22V10B's
    // own 48 and 10 would mean that the refused type had been used.
    EXPECT_EQ(vpp, 58);
    EXPECT_EQ(progtime, 40);
    EXPECT_EQ(erasetime, 100);

    // Presetting again matters: without it the values derived after No would still be there, and
    // the Cancel half could not tell whether it had changed them.
    PresetParameters();
    stand_in::WithMainWindow(GAL22V10, [&] {
        MessageBoxScript boxes{IDCANCEL};
        EXPECT_EQ(TestProperGAL(mainwindow), 0);
        EXPECT_EQ(gal, GAL22V10);
        EXPECT_EQ(TheStandIn().selectionChanges, 0);
    });
    ExpectParametersUntouched();
    EXPECT_EQ(Pes(10), board_.Signature());
}

TEST_F(Signature, CheckWithNoTypeReadsEightBytesAndOffersTheDetectedType) {
    const Bytes sent = {0x00, 0x00, 0x48, 0xA1, 0x00, 0x00, 0x00, 0x00};
    std::deque<int> bits;
    for (uint8_t byte : sent)
        for (int b = 0; b < 8; b++)
            bits.push_back((byte >> b) & 1);
    UseScriptedSdout(bits);
    // pes is filled with 0xEE so that byte 8 shows whether the read stopped after eight bytes.
    std::memset(pes, 0xEE, sizeof pes);
    stand_in::WithMainWindow(UNKNOWN, [&] {
        MessageBoxScript boxes{IDYES};
        EXPECT_EQ(ops_test::CheckThroughTheSession(), 1);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{DifferentType(GAL22V10)});
        EXPECT_EQ(gal, GAL22V10);
        EXPECT_EQ(stand_in::TypeListSelection(), GAL22V10 - 1);
        EXPECT_EQ(TheStandIn().selectionChanges, 1);
    });
    EXPECT_EQ(Pes(8), sent);
    EXPECT_EQ(pes[8], 0xEE);
    // Still 64 reads after the switch: accepting the GAL22V10 does not start a second read,
    // although that type's signature is ten bytes long.
    EXPECT_EQ(recorder_.StatusReads(), 64);
    EXPECT_TRUE(recorder_.StrobeWidths().empty());
    EXPECT_EQ(vpp, 66); // GAL22V10 algorithm 0
}

TEST_F(Signature, CheckWithNoTypeAndNoSignatureAsksOnlyOnce) {
    UseScriptedSdout({}); // SDOUT low throughout: all zeros
    PresetParameters();
    stand_in::WithMainWindow(UNKNOWN, [&] {
        MessageBoxScript boxes{IDYES};
        EXPECT_EQ(TestProperGAL(mainwindow), 1);
        // With nothing detected there is no type to offer, so continuing leads straight to the
        // derivation and gal stays UNKNOWN.
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kUnknownPes});
        EXPECT_EQ(gal, UNKNOWN);
    });
    // The GAL22V10 table serves a signature read with no type: algorithm 0.
    EXPECT_EQ(vpp, 66);
    EXPECT_EQ(progtime, 10);
}

} // namespace

namespace {

// The same switch against the program's own main window rather than the stand-in.
TEST_F(Signature, DifferentTypeAnswerShowsInTheProgramsMainWindow) {
    // Both answers let the check succeed; they differ in whether the list and gal move to the
    // GAL20V8 or stay at the GAL16V8.
    for (int answer : {IDYES, IDNO}) {
        Insert(GAL20V8);
        ops_test::WithProgramMainWindow(GAL16V8, [&] {
            // Cleared inside the window's scope, so anything recorded while the window was being
            // set up is dropped before the check.
            ClearRecords();
            MessageBoxScript boxes{answer};
            EXPECT_EQ(ops_test::CheckThroughTheSession(), 1);
            const GALTYPE want = answer == IDYES ? GAL20V8 : GAL16V8;
            EXPECT_EQ(gal, want);
            EXPECT_EQ(stand_in::TypeListSelection(), want - 1);
            // The bytes read are the same whichever type the user settles on, because the answer
            // affects the selection and not the buffer.
            EXPECT_EQ(Pes(8), board_.Signature());
        });
    }
}

} // namespace
