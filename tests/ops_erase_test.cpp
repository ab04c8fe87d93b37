// Erase, erase-all and the security fuse: the exact register writes for one type of each
// family (and the ATF22V10C, whose serial address ends on SDIN), the pulse widths, and what
// the chip on the emulated board holds afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ops/erase.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "programmer/protocol.h"
#include "tests/support/ops_support.h"

namespace {

using Seq = std::vector<std::string>;

void Append(Seq& seq, const Seq& more) {
    seq.insert(seq.end(), more.begin(), more.end());
}

// From rest (data 7F, control 06) for a mode that raises VPP: VPP off, P/V low, row 63, SDIN
// high, SCLK high, STB high, VCC on; after 100 ms SCLK low, then VPP on.
const Seq kPowerUp = {"C06", "C0E", "D7F", "D7F", "DFF", "C0E", "C0A", "D7F", "C08"};

// Power-down after an operation that ended with P/V low: P/V low, row 63, SDIN high, VPP
// off, P/V high, VCC off. `row63` is the data byte of row 63 with the SDIN the operation left.
Seq PowerDown(const char* row63) {
    return {"C08", row63, "D7F", "C0A", "C02", "C06"};
}

// One bit clocked in on the given row lines: SDIN set, SCLK high, SCLK low.
Seq Bit(int bit, int rowLines) {
    char low[4], high[4];
    std::snprintf(low, sizeof low, "D%02X", (rowLines << 1) | bit);
    std::snprintf(high, sizeof high, "D%02X", 0x80 | (rowLines << 1) | bit);
    return {low, high, low};
}

class EraseSequence : public ops_test::OpsTest {
  protected:
    void Run(void (*op)(HWND, int), GALTYPE type, int pulse) {
        if (type != UNKNOWN && board_.Type() != board_test::ChipOf(type)) Insert(type);
        gal = type;
        TheParameterAnswer().pulse = pulse;
        ConfirmThroughTheDialog(op == EraseGAL        ? kModeEraseGAL
                                : op == EraseWholeGAL ? kModeEraseAll
                                                      : kModeBurnSecurity);
        op(0, type);
    }
};

// What each operation writes between power-up and power-down, for one type of each family and
// the ATF22V10C, whose serial address ends on SDIN.
Seq Between(std::initializer_list<Seq> parts) {
    Seq seq;
    for (const Seq& part : parts)
        Append(seq, part);
    return seq;
}

// A whole row of 0 bits shifted in on row lines 0 (the 22V10 family's 132-bit row).
Seq ZeroRow() {
    Seq seq;
    for (int i = 0; i < 132; i++)
        Append(seq, Bit(0, 0));
    return seq;
}

Seq Bits(std::initializer_list<int> bits) {
    Seq seq;
    for (int bit : bits)
        Append(seq, Bit(bit, 0));
    return seq;
}

TEST_F(EraseSequence, EachOperationWritesItsRowAndPulseExactly) {
    struct Case {
        const char* name;
        void (*op)(HWND, int);
        GALTYPE type;
        int pulse;
        Seq between;
        const char* row63; // the data byte of row 63 at power-down
    };
    const Seq strobe = {"C01", "C00", "C08"}; // STB low, high, then P/V low
    const Case cases[] = {
        // The 16V8 family: erase raises P/V before row 63 and clocks a 1.
        {"GAL16V8 erase", EraseGAL, GAL16V8, 50, Between({{"C00", "D7F"}, Bit(1, 63), strobe}),
         "D7F"},
        // Erase-all puts row 54 on the lines before P/V.
        {"GAL16V8 erase-all", EraseWholeGAL, GAL16V8, 100,
         Between({{"D6D", "C00"}, Bit(1, 54), strobe}), "D7F"},
        {"GAL16V8 security", BurnSecurity, GAL16V8, 20,
         Between({{"C00", "D7B"}, Bit(1, 61), strobe}), "D7F"},
        // The 22V10 family takes its erase rows on the row lines, without bits.
        {"GAL22V10 erase", EraseGAL, GAL22V10, 200, Between({{"C00", "D7B"}, strobe}), "D7F"},
        {"GAL22V10 erase-all", EraseWholeGAL, GAL22V10, 25, Between({{"D79", "C00"}, strobe}),
         "D7F"},
        // Security shifts a row of zeros, then address 61 least significant bit first; the
        // address leaves SDIN low, then SDIN goes low once more.
        {"GAL22V10 security", BurnSecurity, GAL22V10, 10,
         Between({{"D01"}, ZeroRow(), Bits({1, 0, 1, 1, 1, 1}), {"D00", "D00", "C00"}, strobe}),
         "D7E"},
        // The ATF22V10C shifts bits 5..1 of 61, puts bit 0 on SDIN unclocked, then low.
        {"ATF22V10C security", BurnSecurity, ATF22V10C, 10,
         Between({{"D01"}, ZeroRow(), Bits({1, 1, 1, 1, 0}), {"D01", "D00", "C00"}, strobe}),
         "D7E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder_.accesses.clear();
        Run(c.op, c.type, c.pulse);
        EXPECT_EQ(recorder_.Writes(), Between({kPowerUp, c.between, PowerDown(c.row63)}));
        EXPECT_EQ(c.op == BurnSecurity ? progtime : erasetime, c.pulse);
    }
}

TEST_F(EraseSequence, UnknownTypeOnlyPowersUpAndDown) {
    for (auto op : {EraseGAL, EraseWholeGAL, BurnSecurity}) {
        recorder_.accesses.clear();
        Run(op, UNKNOWN, op == BurnSecurity ? 10 : 100);
        Seq want = kPowerUp;
        Append(want, PowerDown("D7F"));
        EXPECT_EQ(recorder_.Writes(), want);
    }
}

TEST_F(EraseSequence, PulsesAreTheConfirmedWidths) {
    struct Case {
        void (*op)(HWND, int);
        GALTYPE type;
        int pulse;
    };
    const Case cases[] = {
        {EraseGAL, GAL20V8, 400},   {EraseWholeGAL, ATF16V8B, 12},  {BurnSecurity, GAL20V8, 200},
        {EraseGAL, ATF22V10B, 100}, {EraseWholeGAL, ATF22V10C, 50}, {BurnSecurity, ATF22V10B, 1},
    };
    for (const Case& c : cases) {
        recorder_.accesses.clear();
        erasetime = 777; // security must use progtime, never erasetime
        progtime = 777;
        Run(c.op, c.type, c.pulse);
        const std::vector<uint64_t> widths = recorder_.StrobeWidths();
        ASSERT_EQ(widths.size(), 1u) << galinfo[c.type].name;
        EXPECT_GE(widths[0], c.pulse * 1000u) << galinfo[c.type].name;
        EXPECT_LT(widths[0], c.pulse * 1000u + 100) << galinfo[c.type].name;
    }
}

TEST_F(EraseSequence, CancelledDialogDrivesNothing) {
    const uint8_t data = port, ctrl = control;
    for (GALTYPE type : {GAL16V8, GAL22V10, ATF22V10C}) {
        for (auto op : {EraseGAL, EraseWholeGAL, BurnSecurity}) {
            progtime = 33;
            erasetime = 44;
            Run(op, type, 0);
            EXPECT_TRUE(recorder_.accesses.empty()) << galinfo[type].name;
            EXPECT_EQ(port, data);
            EXPECT_EQ(control, ctrl);
            EXPECT_EQ(progtime, 33);
            EXPECT_EQ(erasetime, 44);
        }
    }
    EXPECT_EQ(TheParameterAnswer().shown, 9);
}

} // namespace

namespace {

constexpr GALTYPE kTypes[] = {GAL16V8, GAL20V8, GAL22V10, ATF16V8B, ATF22V10B, ATF22V10C};

class EraseOnChip : public ops_test::OpsTest {
  protected:
    // A chip of the type programmed with a random map, `pes` read from it.
    void Programmed(GALTYPE type) {
        Insert(type);
        gal = type;
        ReadPES(0, pes);
        ops_test::FillRandom(fusemap, kFuseMapSize, type);
        TheParameterAnswer().pulse = 10;
        ConfirmThroughTheDialog(kModeWriteGAL);
        WriteGAL(0, fusemap);
        signature_ = board_.Signature();
    }
    // Every fuse of the type as read back, which must all be `value`.
    void ExpectReads(int value) {
        std::memset(backup, 2, sizeof backup);
        ReadGAL(0, backup);
        const int fuses = galinfo[gal].fuses;
        int wrong = 0;
        for (int i = 0; i < fuses; i++)
            wrong += backup[i] != value;
        EXPECT_EQ(wrong, 0) << galinfo[gal].name << " reads other than " << value;
    }
    std::vector<uint8_t> ReadSignature() {
        unsigned char buffer[12] = {};
        ReadPES(0, buffer);
        return {buffer, buffer + galinfo[gal].pesbytes};
    }
    std::vector<uint8_t> signature_;
};

TEST_F(EraseOnChip, EraseLeavesTheArrayReadingOnesAndKeepsTheSignature) {
    for (GALTYPE type : kTypes) {
        Programmed(type);
        TheParameterAnswer().pulse = 100;
        ConfirmThroughTheDialog(kModeEraseGAL);
        EraseGAL(0, type);
        ExpectReads(1);
        EXPECT_EQ(ReadSignature(), signature_) << galinfo[type].name;
        EXPECT_TRUE(board_.Anomalies().empty())
            << galinfo[type].name << ": " << board_.Anomalies()[0];
    }
}

TEST_F(EraseOnChip, EraseAllAlsoErasesTheSignature) {
    for (GALTYPE type : kTypes) {
        Programmed(type);
        TheParameterAnswer().pulse = 100;
        ConfirmThroughTheDialog(kModeEraseAll);
        EraseWholeGAL(0, type);
        ExpectReads(1);
        EXPECT_EQ(ReadSignature(), std::vector<uint8_t>(galinfo[type].pesbytes, 0xFF))
            << galinfo[type].name;
        EXPECT_TRUE(board_.Anomalies().empty())
            << galinfo[type].name << ": " << board_.Anomalies()[0];
    }
}

TEST_F(EraseOnChip, SecurityFuseHidesTheArrayButNotTheSignatureUntilErased) {
    for (GALTYPE type : kTypes) {
        Programmed(type);
        TheParameterAnswer().pulse = 20;
        ConfirmThroughTheDialog(kModeBurnSecurity);
        BurnSecurity(0, type);
        EXPECT_TRUE(board_.Security()) << galinfo[type].name;
        ExpectReads(0);
        EXPECT_EQ(ReadSignature(), signature_) << galinfo[type].name;
        TheParameterAnswer().pulse = 100;
        ConfirmThroughTheDialog(kModeEraseGAL);
        EraseGAL(0, type);
        EXPECT_FALSE(board_.Security()) << galinfo[type].name;
        ExpectReads(1);
        EXPECT_TRUE(board_.Anomalies().empty())
            << galinfo[type].name << ": " << board_.Anomalies()[0];
    }
}

TEST_F(EraseOnChip, CancelledDialogLeavesTheChipAsItWas) {
    for (GALTYPE type : kTypes) {
        Programmed(type);
        const std::string before = board::ChipFileText(board_.GetChip());
        ClearRecords();
        TheParameterAnswer().pulse = 0;
        for (auto op : {EraseGAL, EraseWholeGAL, BurnSecurity})
            op(0, type);
        EXPECT_EQ(board::ChipFileText(board_.GetChip()), before) << galinfo[type].name;
        EXPECT_TRUE(board_.Pulses().empty());
        EXPECT_TRUE(recorder_.accesses.empty());
    }
}

} // namespace
