// The JEDEC writer: the worked example byte for byte, the texts of blank, full and
// UNKNOWN maps, the user-signature note, and random maps of every type read back exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_reader.h"
#include "jedec/jedec_writer.h"
#include "jedec/map_reader.h"
#include "platform/engine.h"
#include "platform/localtime.h"
#include "tests/support/engine_support.h"

namespace {

constexpr GALTYPE kTypes[] = {GAL16V8, GAL20V8, GAL22V10, ATF16V8B, ATF22V10B, ATF22V10C};

class WriterTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Monday, 5 January 2015, 09:03:07.
        struct tm when = {};
        when.tm_year = 115;
        when.tm_mon = 0;
        when.tm_mday = 5;
        when.tm_wday = 1;
        when.tm_hour = 9;
        when.tm_min = 3;
        when.tm_sec = 7;
        FixLocalTime(&when);
        memset(fusemap, 0, sizeof fusemap);
        memset(pes, 0, sizeof pes);
    }
    void TearDown() override {
        FixLocalTime(nullptr);
        EngineTest::TearDown();
    }

    std::string Write(int type) {
        FormatJEDEC(type, fusemap, galbuffer);
        return galbuffer;
    }
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(WriterTest, WorkedExample) {
    for (int fuse : {0, 33, 2056, 2058, 2192})
        fusemap[fuse] = 1;
    const std::string want =
        "JEDEC file for GAL16V8 created on Mon Jan 05 09:03:07 2015\r\n"
        "*QP20*QF2194*QV0*F0*G0*X0*\r\n"
        "L0000 10000000000000000000000000000000*\r\n"
        "L0032 01000000000000000000000000000000*\r\n"
        "N UES 05 00 00 00 00 00 00 00*\r\n"
        "L2056 1010000000000000000000000000000000000000000000000000000000000000*\r\n"
        "L2120 00000000000000000000000000000000000000000000000000000000000000000000000010*\r\n"
        "N PES 00 00 00 00 00 00 00 00*\r\n"
        "C0009\r\n"
        "*";
    ASSERT_EQ(want.size(), 398u);
    EXPECT_EQ(Write(GAL16V8), want);
}

TEST_F(WriterTest, BlankMapAndUnknownHoldOnlyHeaderSignatureAndChecksum) {
    const std::string date = " created on Mon Jan 05 09:03:07 2015\r\n";
    const std::string pes8 = "N PES 00 00 00 00 00 00 00 00*\r\nC0000\r\n*";
    EXPECT_EQ(Write(GAL16V8),
              "JEDEC file for GAL16V8" + date + "*QP20*QF2194*QV0*F0*G0*X0*\r\n" + pes8);
    memset(fusemap, 1, sizeof fusemap); // UNKNOWN has no fuses, whatever the map holds
    EXPECT_EQ(Write(UNKNOWN),
              "JEDEC file for unknown" + date + "*QP0*QF0*QV0*F0*G0*X0*\r\n" + pes8);
    memset(fusemap, 0, sizeof fusemap);
    for (int i = 0; i < 10; ++i)
        pes[i] = static_cast<unsigned char>(0xA0 + i);
    const std::string text = Write(GAL22V10);
    EXPECT_NE(text.find("\r\nN PES A0 A1 A2 A3 A4 A5 A6 A7 A8 A9*\r\nC0000\r\n*"),
              std::string::npos)
        << text;
}

TEST_F(WriterTest, FullMapWritesEveryLine) {
    struct Case {
        GALTYPE type;
        int lines;
        size_t size; // 0: not checked
    };
    const Case cases[] = {
        {GAL16V8, 64 + 3, 0},   {GAL20V8, 64 + 3, 0},       {ATF16V8B, 64 + 3, 0},
        {GAL22V10, 132 + 2, 0}, {ATF22V10B, 132 + 2, 7266}, {ATF22V10C, 132 + 2, 7266},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(galinfo[c.type].name);
        memset(fusemap, 1, sizeof fusemap);
        const std::string text = Write(c.type);
        EXPECT_EQ(Count(text, "\r\nL"), c.lines);
        EXPECT_NE(text.find("\r\nN UES FF FF FF FF FF FF FF FF*\r\n"), std::string::npos);
        if (c.size) {
            EXPECT_EQ(text.size(), c.size);
        }
    }
}

TEST_F(WriterTest, UserSignatureNoteBitOrder) {
    struct Case {
        GALTYPE type;
        const char* note;
    };
    const Case cases[] = {
        {GAL22V10, "N UES 05 00 00 00 00 00 00 00*\r\nL5828 1010000000"},
        {ATF22V10B, "N UES 05 00 00 00 00 00 00 00*\r\nL5828 1010000000"},
        {ATF22V10C, "N UES A0 00 00 00 00 00 00 00*\r\nL5828 1010000000"},
    };
    for (const Case& c : cases) {
        memset(fusemap, 0, sizeof fusemap);
        fusemap[5828] = fusemap[5830] = 1;
        EXPECT_NE(Write(c.type).find(c.note), std::string::npos) << galinfo[c.type].name;
    }
    // A single 1 fuse brings the whole block, all 64 fuses of its line.
    memset(fusemap, 0, sizeof fusemap);
    fusemap[2119] = 1;
    EXPECT_NE(Write(GAL16V8).find("N UES 00 00 00 00 00 00 00 80*\r\nL2056 " +
                                  std::string(63, '0') + "1*\r\n"),
              std::string::npos);
}

TEST_F(WriterTest, RandomMapsReadBackExactly) {
    std::mt19937 random(20150105);
    engine::SetMessageBoxResponder([](const engine::MessageBoxCall&) { return IDCANCEL; });
    for (GALTYPE type : kTypes) {
        const GALINFO& t = galinfo[type];
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(std::string(t.name) + " round " + std::to_string(round));
            // From nearly blank to nearly full, so that lines are both dropped and kept.
            std::bernoulli_distribution one(round / 11.0 * 0.98 + 0.01);
            for (char& fuse : fusemap)
                fuse = one(random) ? 1 : 0;
            for (unsigned char& b : pes)
                b = static_cast<unsigned char>(random());
            char want[kFuseMapSize];
            memcpy(want, fusemap, sizeof want);

            FormatJEDEC(type, fusemap, galbuffer);
            ASSERT_LE(strlen(galbuffer), 7266u);
            memset(fusemap, 1, sizeof fusemap);
            security = 1;
            MapReport report;
            ReadMapText(galbuffer, type, &report);
            EXPECT_EQ(report.refusal, kMapAccepted);
            EXPECT_FALSE(report.checksumDiffers);
            EXPECT_EQ(memcmp(fusemap, want, t.fuses), 0);
            EXPECT_EQ(security, 0);
        }
    }
    EXPECT_TRUE(engine::MessageBoxLog().empty());
}

} // namespace
