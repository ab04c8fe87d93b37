// The reader and the file loader on texts nobody wrote on purpose: random bytes drawn mostly
// from the characters the reader acts on (field letters, digits, white space, '*'), so that
// long runs reach deep into fields. Whatever the text, the parse must stop inside it, every
// fuse it touches stays 0 or 1, and nothing outside the map is written (the sanitizers watch).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/map_reader.h"
#include "platform/engine.h"
#include "support/engine_support.h"

namespace {

class ReaderRobustnessTest : public EngineTest {};

std::string RandomText(std::mt19937& random, size_t length) {
    static const char kAlphabet[] = "**LLLLLQQFFGGCCPNX 0000111123456789\r\n\t\x02\x03\x80\xff";
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    std::string text;
    for (size_t i = 0; i < length; i++)
        text += kAlphabet[pick(random)];
    return text;
}

TEST_F(ReaderRobustnessTest, RandomTextsStopInsideTheTextAndKeepTheMapInRange) {
    // The checksum question may come; it is answered OK and Cancel in turn.
    int asked = 0;
    engine::SetMessageBoxResponder(
        [&](const engine::MessageBoxCall&) { return ++asked % 2 ? IDOK : IDCANCEL; });
    std::mt19937 random(20261222);
    std::uniform_int_distribution<size_t> length(0, 3000);
    for (int round = 0; round < 400; round++) {
        const std::string text = RandomText(random, length(random));
        std::memset(fusemap, 0, sizeof fusemap);
        MapReport report;
        ReadMapText(text.c_str(), round % 3 == 0 ? UNKNOWN : round % 3 == 1 ? GAL16V8 : GAL22V10,
                    &report);
        const int stop = report.position;
        ASSERT_GE(stop, 0) << text;
        ASSERT_LE(static_cast<size_t>(stop), std::strlen(text.c_str())) << text;
        // The window's questions on the same text (the checksum's among them).
        if (report.checksumDiffers) {
            gal = round % 3 == 0 ? UNKNOWN : round % 3 == 1 ? GAL16V8 : GAL22V10;
            ReadMapAsking(0, text.c_str(), [](int) {});
        }
        for (int f = 0; f < kFuseMapSize; f++)
            ASSERT_TRUE(fusemap[f] == 0 || fusemap[f] == 1) << "fuse " << f;
        ASSERT_TRUE(security == 0 || security == 1);
    }
}

TEST_F(ReaderRobustnessTest, HugeNumbersNeverReachOutsideTheMap) {
    // Long digit runs in every numeric field: fuse numbers, fuse and pin counts, checksums.
    const char* texts[] = {
        "*L99999999999999999999 1*",
        "*L0000000000000000000000000000009999 1111111111*",
        "*QF99999999999999999999*C1234*",
        "*QP65536*QF65536*C0*",
        "*C123456789ABCDEF0123456789AB0000*QF10*", // only the last four digits count
    };
    MessageBoxScript boxes; // none of these may ask
    for (const char* text : texts) {
        MapReport report;
        ReadMapText(text, UNKNOWN, &report);
        const int stop = report.position;
        EXPECT_GE(stop, 0) << text;
        EXPECT_LE(static_cast<size_t>(stop), std::strlen(text)) << text;
    }
}

} // namespace
