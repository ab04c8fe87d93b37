// Stuck fuses of the emulated chip, seen through the system's own Read GAL: every fuse of
// every type stuck at once to a random value must come back as exactly that fuse, which checks
// the board's fuse map (written from the chips' fuse maps) against the programmer's device
// table, both configuration orders of the 16V8/20V8 GALs included.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/fuse_cells.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "tests/support/ops_support.h"

namespace {

class StuckFuses : public ops_test::OpsTest {};

TEST_F(StuckFuses, EveryStuckFuseReadsItsValueWhateverIsProgrammed) {
    struct Case {
        GALTYPE type;
        int signatureId; // pes[2] of the chip, -1: the type's blank signature
    };
    const Case cases[] = {
        {GAL16V8, -1},  {GAL16V8, 0x00}, {GAL20V8, -1},   {GAL20V8, 0x3A},
        {GAL22V10, -1}, {ATF16V8B, -1},  {ATF22V10B, -1}, {ATF22V10C, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << galinfo[c.type].name << " id " << c.signatureId);
        Insert(c.type);
        if (c.signatureId >= 0) {
            board::Chip chip = board_.GetChip();
            std::vector<uint8_t> signature = board::SignatureBytes(chip);
            signature[2] = static_cast<uint8_t>(c.signatureId);
            board::SetSignatureBytes(chip, signature);
            board_.SetChip(chip);
        }
        gal = c.type;
        ReadPES(0, pes);
        const int fuses = galinfo[c.type].fuses;
        ASSERT_EQ(board::FuseCount(board_.Type()), fuses);
        TheParameterAnswer().pulse = 10;
        ops_test::FillRandom(fusemap, kFuseMapSize, 7 + c.type);
        ConfirmThroughTheDialog(kModeWriteGAL);
        WriteGAL(0, fusemap);
        std::vector<char> programmed(fusemap, fusemap + fuses);

        std::vector<char> stuck(static_cast<size_t>(fuses));
        ops_test::FillRandom(stuck.data(), fuses, 70 + c.type);
        board::Chip chip = board_.GetChip();
        for (int f = 0; f < fuses; ++f)
            chip.stuck.push_back({f, static_cast<uint8_t>(stuck[static_cast<size_t>(f)])});
        board_.SetChip(chip);
        ReadGAL(0, backup);
        for (int f = 0; f < fuses; ++f)
            ASSERT_EQ(backup[f], stuck[static_cast<size_t>(f)]) << "fuse " << f;

        // The cells still hold what was programmed.
        chip.stuck.clear();
        board_.SetChip(chip);
        ReadGAL(0, backup);
        EXPECT_EQ(std::memcmp(backup, programmed.data(), static_cast<size_t>(fuses)), 0);
    }
}

// A fault is of the chip's cell, not of what it shows when secured: the security fuse still
// hides everything.
TEST_F(StuckFuses, ASecuredChipStillReadsZero) {
    Insert(GAL22V10);
    gal = GAL22V10;
    ReadPES(0, pes);
    board::Chip chip = board_.GetChip();
    chip.security = true;
    chip.stuck = {{0, 1}, {5808, 1}, {5891, 1}};
    board_.SetChip(chip);
    ReadGAL(0, backup);
    for (int f = 0; f < galinfo[GAL22V10].fuses; ++f)
        ASSERT_EQ(backup[f], 0) << "fuse " << f;
}

} // namespace
