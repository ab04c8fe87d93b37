// The device table and the maker table against what stands outside them: the emulated chips'
// own description of their rows and addressing, the signatures new chips answer with, and the
// fuse counts morvenix-cli's check takes for each type.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "board/chip_types.h"
#include "device/device.h"
#include "device/maker.h"
#include "tests/support/cli_runner.h"

namespace {

// The board lists the types in the programs' order, without UNKNOWN.
const GALINFO& InfoOf(board::ChipType chip) {
    return galinfo[static_cast<int>(chip) + 1];
}

// The board is written from the chips' behaviour, not from this table, so every number the two
// share must agree: a wrong row address, width or bit order here programs the wrong cells.
TEST(DeviceTable, AgreesWithTheEmulatedChips) {
    using board::Addressing;
    for (board::ChipType chip : board::kChipTypes) {
        const board::ChipGeometry& g = board::Geometry(chip);
        const GALINFO& t = InfoOf(chip);
        SCOPED_TRACE(t.name);
        EXPECT_STREQ(t.name, board::ChipTypeName(chip));
        EXPECT_EQ(t.rows, g.arrayRows);
        EXPECT_EQ(t.bits, g.arrayBits);
        EXPECT_EQ(t.uesrow, g.uesRow);
        EXPECT_EQ(t.bits, g.uesBits); // the UES row is an array row wide, its fill included
        EXPECT_EQ(t.cfgrow, g.cfgRow);
        EXPECT_EQ(t.cfgbits, g.cfgBits);
        EXPECT_EQ(t.pesrow, g.pesRow);
        EXPECT_EQ(t.pesbytes, g.pesBytes);
        EXPECT_EQ(t.eraserow, g.eraseRow);
        EXPECT_EQ(t.eraseallrow, g.eraseAllRow);
        if (t.family == kFamily16V8) {
            EXPECT_EQ(g.addressing, Addressing::Parallel);
        } else {
            ASSERT_EQ(t.family, kFamily22V10);
            EXPECT_EQ(g.addressing, t.msbfirst && t.sdinlast ? Addressing::SerialMsbFirstBit0OnSdin
                                                             : Addressing::SerialLsbFirst);
            EXPECT_EQ(t.msbfirst, t.sdinlast); // the board knows no other combination
        }
        EXPECT_EQ(t.sdinlast, g.cfgLastBitOnSdin);
        EXPECT_EQ(t.extrarow, g.extraRow);
    }
}

// A new chip's signature names its type's maker: a GAL's maker code one that codes its
// signatures, and the letter where an Atmel part spells its name the maker the table gives it.
TEST(MakerTable, ANewChipsSignatureNamesItsTypesMaker) {
    for (board::ChipType chip : board::kChipTypes) {
        const GALINFO& t = InfoOf(chip);
        SCOPED_TRACE(t.name);
        const std::vector<uint8_t> pes = board::BlankSignature(chip);
        const MAKER* maker = MakerOfCode(pes[3]);
        ASSERT_NE(maker, nullptr) << "maker code " << int{pes[3]};
        if (t.maker == kMakerInPES) {
            EXPECT_TRUE(maker->coded);
            EXPECT_TRUE(pes[2] == t.id0 || pes[2] == t.id1) << int{pes[2]};
        } else {
            EXPECT_EQ(maker, &makers[t.maker]);
            EXPECT_FALSE(maker->coded);
        }
    }
}

// The first row that lists a code wins, so a code listed twice would name one maker silently.
TEST(MakerTable, EachCodeNamesOneMaker) {
    std::set<int> seen;
    for (const MAKER& m : makers)
        for (uint8_t code : m.codes) {
            if (code != 0) {
                EXPECT_TRUE(seen.insert(code).second) << m.name << " " << int{code};
            }
        }
    EXPECT_EQ(MakerOfCode(0x00), nullptr);
    EXPECT_EQ(MakerOfCode(0x55), nullptr);
}

// Every count the table accepts for a type is one `check --type` takes, and no other: each
// type's own count, its count without the UES, one fuse more and one fewer, for every type.
TEST(DeviceTable, AcceptedFuseCountsAreTheOnesCheckTakes) {
    std::set<int> counts;
    for (board::ChipType chip : board::kChipTypes) {
        const GALINFO& t = InfoOf(chip);
        counts.insert({t.fuses, t.fuses - 1, t.fuses + 1, t.uesfuse});
    }
    CliSandbox box;
    for (board::ChipType chip : board::kChipTypes) {
        const GALINFO& t = InfoOf(chip);
        for (int qf : counts) {
            SCOPED_TRACE(std::string(t.name) + " QF" + std::to_string(qf));
            const std::string path = box.File("map.jed");
            char text[64];
            std::snprintf(text, sizeof text, "\x02*QP%d*QF%d*F0*L0000 1*\x03", t.pins, qf);
            std::ofstream(path, std::ios::binary) << text;
            const bool want = AcceptsFuseCount(t.type, qf);
            const CliRun r = box.Run({"--type", t.name, "check", path});
            EXPECT_EQ(r.status, want ? 0 : 1) << r.err;
        }
    }
    EXPECT_FALSE(AcceptsFuseCount(UNKNOWN, 0));
    EXPECT_FALSE(AcceptsFuseCount(7, 2194));
}

} // namespace
