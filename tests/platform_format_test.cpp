// wsprintf: the formats the system uses, and the 1024-byte limit.
#include <gtest/gtest.h>

#include <string>

#include "platform/format.h"

namespace {

TEST(FormatTest, FormatsTheSystemsCases) {
    char out[1024];
    struct Case {
        std::string got;
        std::string want;
    };
    auto f = [&](auto... args) {
        wsprintf(out, args...);
        return std::string(out);
    };
    const Case cases[] = {
        {f("%04X", 0xCB), "00CB"},
        {f("%04X", 0x1ABCD & 0xFFFF), "ABCD"},
        {f("%d", -32768), "-32768"},
        {f("%u", 65532u), "65532"},
        {f("%s: %d", "LPT", 1), "LPT: 1"},
        {f("%c%c", 'G', 0x80), "G\x80"},
        {f(" %02X", 5), " 05"},
        {f("%d.%02d", 48 / 4, (48 % 4) * 25), "12.00"},
        {f("%d.%02d", 50 / 4, (50 % 4) * 25), "12.50"},
        {f("LPT%d: %04x", 2, 0x3BC), "LPT2: 03bc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(FormatTest, OutputStopsAtTheBufferSizeWithANul) {
    char out[1100];
    const std::string long_text(2000, 'x');
    EXPECT_EQ(wsprintf(out, "%s", long_text.c_str()), 1023);
    EXPECT_EQ(std::string(out), std::string(1023, 'x'));
}

} // namespace
