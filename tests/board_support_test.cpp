// The board rig that system-level suites build on: it serves LPT1 with the board and maps the
// chip's rows to JEDEC fuse numbers and back.
#include <gtest/gtest.h>

#include <random>

#include "device/device.h"
#include "port/io.h"
#include "programmer/signal.h"
#include "tests/support/board_support.h"

namespace {

using board::ChipType;

class RigTest : public board_test::BoardEngineTest {};

TEST_F(RigTest, ServesLpt1AndMapsFusesBothWays) {
    struct Case {
        ChipType type;
        const int16_t* cfg;
        int fuses;
    } cases[] = {
        {ChipType::GAL16V8, cfg16V8, 2194},    {ChipType::GAL20V8, cfg20V8AB, 2706},
        {ChipType::GAL22V10, cfg22V10, 5892},  {ChipType::ATF16V8B, cfg16V8AB, 2194},
        {ChipType::ATF22V10B, cfg22V10, 5892}, {ChipType::ATF22V10C, cfg22V10, 5892},
    };
    for (const Case& c : cases) {
        UseBoard(c.type);
        EXPECT_EQ(lpt, 0);
        EXPECT_EQ(lptport[0], 0x378);
        outp(0x37A, 0x06); // VPP off first: the shadow's first value has it on
        outp(0x37A, 0x0A); // VCC on
        EXPECT_TRUE(Board().CurrentLines().vcc) << board::ChipTypeName(c.type);
        outp(0x37A, 0x0E);

        std::mt19937 rng(static_cast<unsigned>(c.fuses));
        std::vector<char> map(kFuseMapSize, 0);
        for (int i = 0; i < c.fuses; ++i)
            map[static_cast<size_t>(i)] = static_cast<char>(rng() & 1);
        Rig().PutFuses(map.data(), c.cfg);
        const std::vector<char> back = Rig().ChipFuses(c.cfg);
        for (size_t i = 0; i < map.size(); ++i)
            ASSERT_EQ(back[i], map[i]) << board::ChipTypeName(c.type) << " fuse " << i;
        EXPECT_EQ(Rig().Problems(), "");
    }
    // The ATF22V10 UES sits behind 68 fill bits, which are ones.
    EXPECT_EQ(Board().UesRow()[0], 1);
}

} // namespace
