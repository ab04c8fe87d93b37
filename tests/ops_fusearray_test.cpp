// Writing and reading the fuse array on the emulated board: the round trip of a random map for
// every type, what the chip stores row by row in shift order, the configuration order chosen
// by the identifier, the UES fill bits, the pulse widths and counts, the number of bits clocked
// each way, the pauses of the 22V10 reads, and a cancelled write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ops/fusearray.h"
#include "ops/signature.h"
#include "tests/support/ops_support.h"

namespace {

constexpr int kPowerUpClock = 1; // power-up raises SCLK once before the device settles

constexpr GALTYPE kTypes[] = {GAL16V8, GAL20V8, GAL22V10, ATF16V8B, ATF22V10B, ATF22V10C};

// The configuration order each type is written and read with under its chip's blank signature.
const int16_t* BlankOrder(GALTYPE type) {
    switch (type) {
    case GAL16V8:
        return cfg16V8AB; // identifier 0x1A
    case GAL20V8:
        return cfg20V8; // identifier 0x20
    case ATF16V8B:
        return cfg16V8AB;
    default:
        return cfg22V10;
    }
}

class FuseArray : public ops_test::OpsTest {
  protected:
    // A blank chip of the type, `gal` set to it and `pes` read from it.
    void Start(GALTYPE type) {
        Insert(type);
        gal = type;
        ReadPES(0, pes);
        ClearRecords();
    }
    void Write(int pulse = 10) {
        TheParameterAnswer().pulse = pulse;
        ConfirmThroughTheDialog(kModeWriteGAL);
        WriteGAL(0, fusemap);
    }
    // Reads into backup, which starts as 2 everywhere so that an unread fuse shows.
    void Read() {
        std::memset(backup, 2, sizeof backup);
        ReadGAL(0, backup);
    }
    // The chip's configuration row against the map through `order`.
    void ExpectConfigRow(const int16_t* order, int bits) {
        const board::Bits& row = board_.ConfigRow();
        ASSERT_EQ(static_cast<int>(row.size()), bits);
        for (int i = 0; i < bits; i++)
            ASSERT_EQ(row[i], fusemap[order[i]]) << galinfo[gal].name << " configuration bit " << i;
    }
};

TEST_F(FuseArray, RandomMapComesBackAndTheChipHoldsItInShiftOrder) {
    for (GALTYPE type : kTypes) {
        SCOPED_TRACE(galinfo[type].name);
        Start(type);
        const GALINFO& info = galinfo[type];
        ops_test::FillRandom(fusemap, kFuseMapSize, 100 + type);
        Write(20);

        for (int r = 0; r < info.rows; r++) {
            const board::Bits& row = board_.ArrayRow(r);
            ASSERT_EQ(static_cast<int>(row.size()), info.bits);
            for (int b = 0; b < info.bits; b++)
                ASSERT_EQ(row[b], fusemap[r + b * info.rows]) << "row " << r << " bit " << b;
        }
        // UES row: the 64 UES bits, on the 22V10 family with 68 fill bits, zeros behind the UES
        // on the GAL22V10 and ones in front of it on the ATF types.
        board::Bits ues;
        if (type == ATF22V10B || type == ATF22V10C) ues.assign(68, 1);
        for (int i = 0; i < 64; i++)
            ues.push_back(static_cast<uint8_t>(fusemap[info.uesfuse + i]));
        if (type == GAL22V10) ues.insert(ues.end(), 68, 0);
        EXPECT_EQ(board_.UesRow(), ues);
        ExpectConfigRow(BlankOrder(type), info.cfgbits);

        // One pulse per array row, the UES and the configuration row, and on the ATF22V10C the
        // closing pulse at row address 59; each exactly as long as the confirmed width.
        const std::vector<board::Pulse> pulses = ProgramPulses();
        ASSERT_EQ(static_cast<int>(pulses.size()), info.rows + 2 + (type == ATF22V10C));
        for (const board::Pulse& p : pulses) {
            EXPECT_TRUE(p.vpp);
            EXPECT_GE(p.widthMicros, 20000u);
            EXPECT_LT(p.widthMicros, 20100u);
        }
        if (type == ATF22V10C) {
            EXPECT_EQ(pulses.back().row, 59);
            EXPECT_TRUE(pulses.back().serial);
            EXPECT_EQ(pulses.back().dataBits, 0);
        }
        EXPECT_EQ(progtime, 20);
        EXPECT_TRUE(board_.Anomalies().empty()) << board_.Anomalies()[0];

        Read();
        int wrong = 0;
        for (int i = 0; i < info.fuses; i++)
            wrong += backup[i] != fusemap[i];
        EXPECT_EQ(wrong, 0);
        for (int i = info.fuses; i < kFuseMapSize; i++)
            ASSERT_EQ(backup[i], 2) << "fuse " << i;
        EXPECT_TRUE(board_.Anomalies().empty()) << board_.Anomalies()[0];
    }
}

TEST_F(FuseArray, BitsClockedEachWay) {
    // Data bits plus address bits; the ATF22V10C clocks five address bits and leaves the last
    // one on SDIN, and its last configuration bit too when writing.
    struct Case {
        GALTYPE type;
        int write, read;
    };
    const Case cases[] = {
        {GAL16V8, 32 * 64 + 64 + 82, 32 * 64 + 64 + 82},
        {GAL20V8, 40 * 64 + 64 + 82, 40 * 64 + 64 + 82},
        {ATF16V8B, 32 * 64 + 64 + 82, 32 * 64 + 64 + 82},
        {GAL22V10, 44 * (132 + 6) + 132 + 6 + 20, 44 * (6 + 132) + 6 + 64 + 20},
        {ATF22V10B, 44 * (132 + 6) + 132 + 6 + 20, 44 * (6 + 132) + 6 + 132 + 20},
        {ATF22V10C, 44 * (132 + 5) + 132 + 5 + 19 + 5, 44 * (5 + 132) + 5 + 132 + 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(galinfo[c.type].name);
        Start(c.type);
        ops_test::FillRandom(fusemap, kFuseMapSize, 7);
        Write();
        EXPECT_EQ(recorder_.Clocks(), kPowerUpClock + c.write);
        ClearRecords();
        Read();
        EXPECT_EQ(recorder_.Clocks(), kPowerUpClock + c.read);
    }
}

TEST_F(FuseArray, ReadsOf22V10FamilyPauseAMillisecondAfterEachArrayRowAndTheUes) {
    for (GALTYPE type : kTypes) {
        SCOPED_TRACE(galinfo[type].name);
        Start(type);
        Read();
        // Pauses of 1 ms: 44 array rows and the UES row, plus the 1 ms configuration strobe; the
        // 16V8/20V8 family has none (its row selections are 2 ms pulses). Power-down adds one
        // 2 ms pause for every type.
        const int want = Is22V10Family(type) ? 44 + 1 + 1 : 0;
        EXPECT_EQ(recorder_.Gaps(1000, 1100), want);
        const int twoMs = (Is16V8Family(type) ? galinfo[type].rows + 2 : 0) + 1;
        EXPECT_EQ(recorder_.Gaps(2000, 2100), twoMs);
    }
}

TEST_F(FuseArray, IdentifierChoosesTheConfigurationOrderOfGal16V8AndGal20V8) {
    struct Case {
        uint8_t id;
        const int16_t* order;
    };
    const Case cases[] = {{0x00, cfg16V8}, {0x1A, cfg16V8AB}, {0x20, cfg20V8}, {0x3A, cfg20V8AB}};
    for (GALTYPE type : {GAL16V8, GAL20V8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << galinfo[type].name << " id " << int(c.id));
            Start(type);
            pes[2] = c.id;
            ops_test::FillRandom(fusemap, kFuseMapSize, c.id + type);
            Write();
            ExpectConfigRow(c.order, 82);
            Read();
            for (int i = 0; i < 82; i++)
                ASSERT_EQ(backup[c.order[i]], fusemap[c.order[i]]);
            if (c.order == (type == GAL16V8 ? cfg16V8 : cfg20V8) ||
                c.order == (type == GAL16V8 ? cfg16V8AB : cfg20V8AB)) {
                // An order of the type's own fuses: the whole map comes back.
                for (int i = 0; i < galinfo[type].fuses; i++)
                    ASSERT_EQ(backup[i], fusemap[i]) << i;
            }
        }
    }
}

TEST_F(FuseArray, UnknownIdentifierMovesNoConfigurationBit) {
    for (GALTYPE type : {GAL16V8, GAL20V8}) {
        SCOPED_TRACE(galinfo[type].name);
        Start(type);
        pes[2] = 0x55;
        const board::Bits configBefore = board_.ConfigRow();
        ops_test::FillRandom(fusemap, kFuseMapSize, 3);
        Write();
        EXPECT_EQ(board_.ConfigRow(), configBefore);
        EXPECT_EQ(recorder_.Clocks(), kPowerUpClock + galinfo[type].rows * 64 + 64);
        // The configuration row still gets its pulse, with nothing shifted before it.
        const std::vector<board::Pulse> pulses = ProgramPulses();
        ASSERT_EQ(static_cast<int>(pulses.size()), galinfo[type].rows + 2);
        EXPECT_EQ(pulses.back().row, galinfo[type].cfgrow);
        EXPECT_EQ(pulses.back().dataBits, 0);
        EXPECT_TRUE(pulses.back().vpp);

        ClearRecords();
        Read();
        EXPECT_EQ(recorder_.Clocks(), kPowerUpClock + galinfo[type].rows * 64 + 64);
        for (int i = 0; i < 82; i++) {
            // No order: every configuration fuse keeps what the map held before the read.
            EXPECT_EQ(backup[cfg16V8[i] + (type == GAL20V8 ? 512 : 0)], 2);
        }
    }
}

TEST_F(FuseArray, Atf16V8BUsesItsOwnOrderWhateverTheIdentifier) {
    for (uint8_t id : {uint8_t{0x00}, uint8_t{0x20}, uint8_t{0x3A}, uint8_t{0x55}, uint8_t{0xFF}}) {
        SCOPED_TRACE(int(id));
        Start(ATF16V8B);
        pes[2] = id;
        ops_test::FillRandom(fusemap, kFuseMapSize, id);
        Write();
        ExpectConfigRow(cfg16V8AB, 82);
        Read();
        for (int i = 0; i < galinfo[ATF16V8B].fuses; i++)
            ASSERT_EQ(backup[i], fusemap[i]) << i;
    }
}

TEST_F(FuseArray, Atf22V10CPresentsItsLastConfigurationBitOnSdinUnclocked) {
    for (char last : {char{0}, char{1}}) {
        Start(ATF22V10C);
        ops_test::FillRandom(fusemap, kFuseMapSize, 11);
        fusemap[5826] = last; // cfg22V10[19]
        Write();
        // The configuration pulse: 19 bits clocked, the 20th the level of SDIN during it.
        const std::vector<board::Pulse> pulses = ProgramPulses();
        ASSERT_GE(pulses.size(), 2u);
        const board::Pulse& config = pulses[pulses.size() - 2];
        EXPECT_EQ(config.row, 16);
        EXPECT_FALSE(config.serial);
        EXPECT_EQ(config.dataBits, 19);
        EXPECT_EQ(board_.ConfigRow()[19], last);
        Read();
        EXPECT_EQ(backup[5826], last);
    }
}

TEST_F(FuseArray, CancelledWriteLeavesChipAndRegistersUntouched) {
    for (GALTYPE type : kTypes) {
        Start(type);
        const std::string before = board::ChipFileText(board_.GetChip());
        const uint8_t data = port, ctrl = control;
        progtime = 33;
        ops_test::FillRandom(fusemap, kFuseMapSize, 5);
        Write(0);
        EXPECT_EQ(board::ChipFileText(board_.GetChip()), before) << galinfo[type].name;
        EXPECT_TRUE(recorder_.accesses.empty()) << galinfo[type].name;
        EXPECT_EQ(port, data);
        EXPECT_EQ(control, ctrl);
        EXPECT_EQ(progtime, 33);
    }
}

TEST_F(FuseArray, UnknownTypeOnlyPowersUpAndDown) {
    gal = UNKNOWN;
    std::memset(fusemap, 0, sizeof fusemap);
    Write();
    EXPECT_TRUE(board_.Pulses().empty());
    EXPECT_EQ(recorder_.Clocks(), kPowerUpClock);
    ClearRecords();
    Read();
    EXPECT_TRUE(board_.Pulses().empty());
    EXPECT_EQ(recorder_.Clocks(), kPowerUpClock);
    for (int i = 0; i < kFuseMapSize; i++)
        ASSERT_EQ(backup[i], 2);
}

} // namespace
