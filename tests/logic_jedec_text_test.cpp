// The fields the logic commands read from JEDEC text, and the fuse map read through the
// system's reader without its checksum question and without disturbing its working map.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/globals.h"
#include "logic/jedec_text.h"

namespace {

TEST(LogicJedecText, FieldsOfAFramedFile) {
    const std::string text = "\x02header * with a star\r\n*QP20*QF2194*QV3*X1*F0*L0000 0110*\r\n"
                             "*P 1 2  3*V0002 0 1H*V3 XXL*\r\n*C0003*\x03"
                             "0000*V9 111*";
    logic::JedecFields f;
    std::string error;
    ASSERT_TRUE(logic::ReadFields(text, &f, &error)) << error;
    EXPECT_EQ(f.pinCount, 20);
    EXPECT_EQ(f.fuseCount, 2194);
    EXPECT_EQ(f.defaultLevel, 1);
    EXPECT_EQ(f.pinList, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(f.vectors.size(), 2u); // the V after ETX is outside the file
    EXPECT_EQ(f.vectors[0].number, 2);
    EXPECT_EQ(f.vectors[0].conditions, "01H");
    EXPECT_EQ(f.vectors[0].line, 3);
    EXPECT_EQ(f.vectors[1].conditions, "XXL");
}

TEST(LogicJedecText, MalformedFieldsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"*QF2194*\n*P 1 x*", "line 2: the P field must list pin numbers separated by blanks"},
        {"*\n\n*V HL*", "line 3: a V field must begin with its vector number"},
        {"*X2*", "line 1: the X field must be 0 or 1"},
        {"*QP*", "line 1: the QP field needs a number"},
    };
    for (const Case& c : cases) {
        logic::JedecFields f;
        std::string error;
        EXPECT_FALSE(logic::ReadFields(c.text, &f, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(LogicJedecText, FuseMapIsTheReadersAndLeavesTheWorkingMapAlone) {
    std::fill(fusemap, fusemap + kFuseMapSize, 1);
    security = 1;
    struct Case {
        const char* text;
        bool warned;
    } cases[] = {
        {"*QF10*L0000 1011001110*C00CE*", false}, // the sum matches
        {"*QF10*L0000 1011001110*C00CF*", true},  // it does not: a warning, no question
        {"*QF10*L0000 1011001110*C0000*", false}, // 0000: no checksum given
    };
    for (const Case& c : cases) {
        std::vector<char> fuses;
        std::string error;
        std::vector<std::string> warnings;
        ASSERT_TRUE(logic::ReadFuseMap(c.text, &fuses, &error, &warnings)) << error;
        EXPECT_EQ(std::string(fuses.begin(), fuses.begin() + 11),
                  std::string("\1\0\1\1\0\0\1\1\1\0\0", 11));
        EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.text;
    }
    EXPECT_TRUE(std::all_of(fusemap, fusemap + kFuseMapSize, [](char f) { return f == 1; }));
    EXPECT_EQ(security, 1);
}

} // namespace
