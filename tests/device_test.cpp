// The device table's invariants, the device groupings, and the two helpers every dialogue
// shares (Message and the wait cursor), checked through the engine's logs.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/device.h"
#include "device/globals.h"
#include "notice/message.h"
#include "platform/engine.h"
#include "tests/support/engine_support.h"

namespace {

constexpr GALTYPE kTypes[] = {GAL16V8, GAL20V8, GAL22V10, ATF16V8B, ATF22V10B, ATF22V10C};

TEST(DeviceTable, RegionsAreDisjointAndCoverEveryFuse) {
    for (GALTYPE type : kTypes) {
        const GALINFO& t = galinfo[type];
        SCOPED_TRACE(t.name);
        std::multiset<int> fuses;
        for (int f = 0; f < t.rows * t.bits; ++f)
            fuses.insert(f);
        for (int f = t.uesfuse; f < t.uesfuse + 8 * t.uesbytes; ++f)
            fuses.insert(f);
        ASSERT_NE(t.cfg, nullptr);
        for (int i = 0; i < t.cfgbits; ++i)
            fuses.insert(t.cfg[i]);
        ASSERT_EQ(fuses.size(), static_cast<size_t>(t.fuses));
        int want = 0;
        for (int f : fuses)
            EXPECT_EQ(f, want++); // sorted, so duplicates and gaps show here
    }
}

TEST(DeviceTable, RecordsAreIndexedByTypeAndUnknownIsEmpty) {
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(galinfo[i].type, i);
    const GALINFO& u = galinfo[UNKNOWN];
    EXPECT_STREQ(u.name, "unknown");
    EXPECT_EQ(u.fuses + u.pins + u.rows + u.bits + u.cfgbits, 0);
    EXPECT_EQ(u.cfg, nullptr);
    EXPECT_EQ(u.pesbytes, 8); // a signature read with no type still takes 8 bytes
}

TEST(DeviceTable, OrderTablesFollowTheirRules) {
    for (int i = 0; i < 82; ++i) {
        EXPECT_EQ(cfg20V8[i], cfg16V8[i] + 512) << i;
        EXPECT_EQ(cfg20V8AB[i], cfg16V8AB[i] + 512) << i;
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(cfg22V10[i], 5808 + (i ^ 1)) << i;
    // Both 16V8 orders name the same fuses, each once.
    EXPECT_EQ(std::set<int>(cfg16V8, cfg16V8 + 82), std::set<int>(cfg16V8AB, cfg16V8AB + 82));
    EXPECT_EQ(std::set<int>(cfg16V8, cfg16V8 + 82).size(), 82u);
    // Spot checks at the joins of the runs.
    EXPECT_EQ(cfg16V8[0], 2128);
    EXPECT_EQ(cfg16V8[32], 2048);
    EXPECT_EQ(cfg16V8[36], 2193);
    EXPECT_EQ(cfg16V8[45], 2192);
    EXPECT_EQ(cfg16V8[81], 2191);
    EXPECT_EQ(cfg16V8AB[4], 2193);
    EXPECT_EQ(cfg16V8AB[9], 2128);
    EXPECT_EQ(cfg16V8AB[73], 2124);
    EXPECT_EQ(cfg16V8AB[77], 2192);
    EXPECT_EQ(cfg16V8AB[81], 2055);
}

TEST(DeviceTable, Families) {
    struct Case {
        int type;
        bool v8, v10, atf;
    };
    const Case cases[] = {
        {UNKNOWN, false, false, false}, {GAL16V8, true, false, false},
        {GAL20V8, true, false, false},  {GAL22V10, false, true, false},
        {ATF16V8B, true, false, true},  {ATF22V10B, false, true, true},
        {ATF22V10C, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Is16V8Family(c.type), c.v8) << c.type;
        EXPECT_EQ(Is22V10Family(c.type), c.v10) << c.type;
        EXPECT_EQ(IsATF(c.type), c.atf) << c.type;
    }
}

class MessageTest : public EngineTest {};

TEST_F(MessageTest, FormatsBeepsByIconAndReturnsTheButton) {
    struct Case {
        const char* caption;
        UINT flags;
        int answer;
        std::string wantCaption;
        UINT wantBeep;
    };
    const Case cases[] = {
        {nullptr, MB_OKCANCEL, IDCANCEL, "Morvenix", 0x00},
        {"Other", MB_ICONEXCLAMATION, IDOK, "Other", 0x30},
        {nullptr, MB_ICONQUESTION | MB_YESNOCANCEL, IDNO, "Morvenix", 0x20},
    };
    for (const Case& c : cases) {
        engine::Reset();
        engine::SetUnansweredHandler([](const std::string& what) { ADD_FAILURE() << what; });
        engine::SetMessageBoxResponder([&](const engine::MessageBoxCall&) { return c.answer; });
        EXPECT_EQ(Message(0, "Checksum given %04X calculated %04X %s", c.caption, c.flags, 0xcf,
                          0x00CE, "x"),
                  c.answer);
        ASSERT_EQ(engine::MessageBoxLog().size(), 1u);
        const engine::MessageBoxCall& call = engine::MessageBoxLog()[0];
        EXPECT_EQ(call.text, "Checksum given 00CF calculated 00CE x");
        EXPECT_EQ(call.caption, c.wantCaption);
        EXPECT_EQ(call.flags, c.flags);
        ASSERT_EQ(engine::BeepLog().size(), 1u);
        EXPECT_EQ(engine::BeepLog()[0], c.wantBeep);
    }
}

TEST_F(MessageTest, WaitCursorShowsTheHourglassAndThenTheArrow) {
    WaitCursor(1);
    EXPECT_EQ(engine::CurrentCursorId(), IDC_WAIT);
    // No window of ours has a class cursor, so off gives the standard arrow.
    WaitCursor(0);
    EXPECT_EQ(engine::CurrentCursorId(), IDC_ARROW);
}

} // namespace
