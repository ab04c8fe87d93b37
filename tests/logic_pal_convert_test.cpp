// PAL dumps made into GAL maps, checked through our own model of the map: for every PAL type a
// small map of our own (a term per output on a pin of its own, the enable rows true, one
// polarity fuse set) converted onto each GAL that takes it must give each output pin its
// register, polarity, enable and term, leave every other macrocell undriven, and pass the
// proof; a changed fuse must fail the proof; the types and targets that cannot hold a dump
// are refused with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/device.h"
#include "logic/model.h"
#include "logic/pal_convert.h"
#include "logic/pin_logic.h"

namespace {

using logic::PalType;

// Output k reads pair k (true) and, with a second row, pair k + 1 complemented.
std::vector<char> SmallMap(const PalType& t) {
    // Rows that are never written stay all 0, which connects both the true and the complemented
    // column of every pair. Such a product can never be true, so unused rows add nothing to their
    // sum.
    std::vector<char> f(10000, 0);
    const int pairs = t.columns / 2;
    // Leaves the fuses of row r at 1, meaning not connected, except the listed columns. An empty
    // list therefore gives a row without literals, which is always true.
    auto row = [&](int r, std::initializer_list<int> zeros) {
        std::fill_n(f.begin() + r * t.columns, t.columns, 1);
        for (int c : zeros)
            f[static_cast<size_t>(r * t.columns + c)] = 0;
    };
    // With shared rows there is a single sum behind the outputs, so filling it once is enough.
    const int outputs = t.sharedRows ? 1 : t.outputs;
    for (int k = 0; k < outputs; ++k) {
        // `r` moves on as rows are used, while `last` stays one past the output's final row.
        int r = logic::PalFirstRow(t, k);
        const int last = r + t.rows[static_cast<size_t>(k)];
        // Where the type has enable rows, a combinational output gives up its first row to the
        // enable, and the terms start one row later. Registered outputs have no such row, so
        // theirs start at once.
        if (t.enableRows && !logic::PalIsRegistered(t, k)) row(r++, {});
        // Column 2p is the true side of pair p and 2p + 1 its complement. Output 3 with 16 pairs
        // gets a 0 at column 6 here and, in the next row, at column 9.
        row(r++, {2 * (k % pairs)});
        // An output with only one term row left must skip this, or the write would land in rows
        // that are not its own.
        if (r < last) row(r, {2 * ((k + 1) % pairs) + 1});
    }
    // The polarity fuses follow the array, so this sets the one of output 0 and leaves the others
    // 0. The test then sees both polarities in one map.
    if (t.polarity == logic::PalPolarity::Programmable) f[static_cast<size_t>(logic::PalArrayFuses(t))] = 1;
    return f;
}

struct Expected {
    const char* pal;
    const char* how; // on the default target
};

// The expected text holds for the first entry of PalTargets only. Further targets of a type are
// still converted and checked, but without a text to compare.
const Expected kExpected[] = {
    {"PAL10L8", "GAL16V8 in simple mode"},   {"PAL12L6", "GAL16V8 in simple mode"},
    {"PAL14L4", "GAL16V8 in simple mode"},   {"PAL16L2", "GAL16V8 in simple mode"},
    {"PAL10H8", "GAL16V8 in simple mode"},   {"PAL12H6", "GAL16V8 in simple mode"},
    {"PAL14H4", "GAL16V8 in simple mode"},   {"PAL16H2", "GAL16V8 in simple mode"},
    {"PAL10P8", "GAL16V8 in simple mode"},   {"PAL12P6", "GAL16V8 in simple mode"},
    {"PAL14P4", "GAL16V8 in simple mode"},   {"PAL16P2", "GAL16V8 in simple mode"},
    {"PAL16C1", "GAL16V8 in simple mode"},   {"PAL16L8", "GAL16V8 in complex mode"},
    {"PAL16R4", "GAL16V8 in registered mode"}, {"PAL16R6", "GAL16V8 in registered mode"},
    {"PAL16R8", "GAL16V8 in registered mode"}, {"PAL16P8", "GAL16V8 in complex mode"},
    {"PAL16RP4", "GAL16V8 in registered mode"}, {"PAL16RP6", "GAL16V8 in registered mode"},
    {"PAL16RP8", "GAL16V8 in registered mode"}, {"PAL12L10", "GAL22V10"},
    {"PAL12H10", "GAL22V10"},                {"PAL14L8", "GAL20V8 in simple mode"},
    {"PAL14H8", "GAL20V8 in simple mode"},   {"PAL16L6", "GAL20V8 in simple mode"},
    {"PAL16H6", "GAL20V8 in simple mode"},   {"PAL18L4", "GAL20V8 in simple mode"},
    {"PAL18H4", "GAL20V8 in simple mode"},   {"PAL20L2", "GAL20V8 in simple mode"},
    {"PAL20C1", "GAL20V8 in simple mode"},   {"PAL20L8", "GAL20V8 in complex mode"},
    {"PAL20R4", "GAL20V8 in registered mode"}, {"PAL20R6", "GAL20V8 in registered mode"},
    {"PAL20R8", "GAL20V8 in registered mode"}, {"PAL20L10", "GAL22V10"},
};

TEST(PalConvert, EachTypesOutputsLandOnTheirPinsWithRegisterPolarityAndEnable) {
    for (const Expected& e : kExpected) {
        const PalType* t = logic::FindPalType(e.pal);
        ASSERT_NE(t, nullptr) << e.pal;
        const std::vector<char> dump = SmallMap(*t);
        const std::vector<logic::OutputLogic> pal = logic::PalOutputs(*t, dump.data());
        for (int target : logic::PalTargets(*t)) {
            SCOPED_TRACE(std::string(e.pal) + " onto " + galinfo[target].name);
            logic::PalConversion c;
            std::string why;
            // A device of this family has eight output cells, so a PAL with ten outputs must be
            // refused there even when it is listed as a target.
            const bool tooFew = t->outputs > 8 && Is16V8Family(target);
            ASSERT_EQ(logic::ConvertPal(*t, dump.data(), target, &c, &why), !tooFew) << why;
            if (tooFew) {
                EXPECT_NE(why.find("too small"), std::string::npos) << why;
                // A refused conversion leaves no map to examine.
                continue;
            }
            if (target == logic::PalTargets(*t).front()) {
                EXPECT_EQ(c.how, e.how);
            }
            // The model is rebuilt from the converted fuses alone, so the checks below rest on the
            // map and not on what the converter reports about it.
            logic::Model m;
            ASSERT_TRUE(logic::BuildModel(target, c.fuses.data(), &m));
            int driven = 0;
            for (const logic::OutputLogic& g : logic::OutputsOf(m)) {
                // Outputs are matched by pin number, since a target cell may have no counterpart
                // in the PAL.
                const auto p = std::find_if(pal.begin(), pal.end(),
                                            [&](const logic::OutputLogic& o) { return o.pin == g.pin; });
                if (p == pal.end()) {
                    EXPECT_EQ(g.role, logic::PinRole::NotDriven) << "pin " << g.pin;
                    continue;
                }
                ++driven;
                // PAL outputs are numbered downwards from the first pin: if that is 19, pin 16 is
                // output 3.
                const int k = t->firstPin - g.pin;
                const bool registered = logic::PalIsRegistered(*t, k);
                EXPECT_EQ(g.role, registered ? logic::PinRole::Registered
                                             : logic::PinRole::Combinational) << "pin " << g.pin;
                // In a type of neither fixed polarity only output 0 is expected active high. For
                // programmable types that follows from SmallMap, which set just that one fuse.
                const bool high = t->polarity == logic::PalPolarity::High ||
                                  (t->polarity != logic::PalPolarity::Low && k == 0);
                EXPECT_EQ(g.activeHigh, high) << "pin " << g.pin;
                ASSERT_EQ(g.enable.products.size(), 1u) << "pin " << g.pin;
                // A registered output is enabled by the common enable pin, inverted, so it drives
                // while that pin is low.
                if (registered) {
                    ASSERT_EQ(g.enable.products[0].size(), 1u);
                    EXPECT_EQ(g.enable.products[0][0].pin, logic::PalOePin(*t));
                    EXPECT_TRUE(g.enable.products[0][0].inverted);
                } else {
                    // One product without literals is always true, so the output is permanently
                    // enabled. That differs from having no product at all, hence the size check
                    // above.
                    EXPECT_TRUE(g.enable.products[0].empty()) << "pin " << g.pin;
                }
                // The first term reads the pin of pair k, true.
                ASSERT_FALSE(g.sum.products.empty()) << "pin " << g.pin;
                const int pairs = t->columns / 2;
                // Outputs that share their rows all show the term written for output 0.
                const int kk = t->sharedRows ? 0 : k;
                EXPECT_EQ(g.sum.products[0].size(), 1u);
                EXPECT_EQ(g.sum.products[0][0].pin, t->columnPins[static_cast<size_t>(kk % pairs)]);
                EXPECT_FALSE(g.sum.products[0][0].inverted);
            }
            // The loop only visits cells the target has, so a PAL output missing from the map
            // would show up only in this count.
            EXPECT_EQ(driven, t->outputs);
            EXPECT_TRUE(logic::ComparePalWithMap(*t, dump.data(), target, c.fuses.data(), "PAL",
                                                 "GAL")
                            .empty());
            // A fuse of the map changed in an output's first term: the proof sees it.
            std::vector<char> changed = c.fuses;
            const logic::Macrocell& cell = *logic::CellAt(m, t->firstPin);
            // Column 1 is the complement of the first pair. With 32 columns and a cell starting at
            // row 8, the flipped fuse is 8 * 32 + 1 = 257.
            changed[static_cast<size_t>(cell.firstRow * m.layout.columns + 1)] ^= 1;
            const auto differences =
                logic::ComparePalWithMap(*t, dump.data(), target, changed.data(), "PAL", "GAL");
            // This must stop the test, because the next check reads the first difference.
            ASSERT_FALSE(differences.empty());
            EXPECT_EQ(differences[0].pin, t->firstPin);
        }
    }
}

TEST(PalConvert, ThePal22V10KeepsEveryFuseAndTheUesIsAdded) {
    const PalType& t = *logic::FindPalType("22V10");
    std::vector<char> dump(10000, 0);
    // Sets every fuse whose number is a multiple of 5. A row of 44 columns is no multiple of 5, so
    // the pattern shifts from row to row and a map displaced by one row would not compare equal.
    for (int i = 0; i < t.fuses; ++i)
        dump[static_cast<size_t>(i)] = (i * 7 % 5) == 0;
    logic::PalConversion c;
    std::string why;
    ASSERT_TRUE(logic::ConvertPal(t, dump.data(), ATF22V10C, &c, &why)) << why;
    // Only the PAL's own fuses are compared; the UES lies behind them in the converted map.
    EXPECT_TRUE(std::equal(dump.begin(), dump.begin() + t.fuses, c.fuses.begin()));
    EXPECT_TRUE(logic::ComparePalWithMap(t, dump.data(), ATF22V10C, c.fuses.data(), "a", "b").empty());
    EXPECT_FALSE(logic::ConvertPal(t, dump.data(), GAL20V8, &c, &why));
}

TEST(PalConvert, WhatNoGalCanHoldIsRefusedWithTheReason) {
    std::vector<char> dump(10000, 1);
    logic::PalConversion c;
    std::string why;
    // `reason` is a fragment to be found in the message, not its full text.
    const struct {
        const char* pal;
        int target;
        const char* reason;
    } cases[] = {
        {"PAL20X8", GAL22V10, "XOR two sums"},
        {"PAL20X4", GAL20V8, "XOR two sums"},
        {"PAL6L16", GAL22V10, "more outputs than any GAL"},
        {"PAL20L10", GAL20V8, "the GAL20V8 is too small"},
        {"PAL16R4", GAL22V10, "goes onto the GAL16V8 or ATF16V8B, not the GAL22V10"},
        {"PAL20L8", GAL16V8, "not the GAL16V8"},
        // Every fuse 1: every row of the C1's one sum is true, 16 terms for 8 rows.
        {"PAL16C1", GAL16V8, "pin 16 needs 16 product terms, the GAL16V8 has 8 there"},
    };
    for (const auto& k : cases) {
        EXPECT_FALSE(logic::ConvertPal(*logic::FindPalType(k.pal), dump.data(), k.target, &c, &why))
            << k.pal;
        EXPECT_NE(why.find(k.reason), std::string::npos) << k.pal << ": " << why;
    }
    // The lower-case name must find the type too. The result is dereferenced unchecked, so a
    // failed lookup would crash here instead of failing an expectation.
    const PalType& r4 = *logic::FindPalType("pal16r4");
    EXPECT_TRUE(logic::PalFuseCountFits(r4, 2048, 2048, &why));
    // A first count of 0 is accepted as long as the second one matches.
    EXPECT_TRUE(logic::PalFuseCountFits(r4, 0, 2048, &why));
    // 2056 is the 2048 array fuses plus eight for polarity, so it fits the programmable relatives
    // that the message must name.
    EXPECT_FALSE(logic::PalFuseCountFits(r4, 2056, 2056, &why));
    EXPECT_NE(why.find("PAL16P8, PAL16RP4, PAL16RP6, PAL16RP8 dumps have 2056"), std::string::npos)
        << why;
    EXPECT_FALSE(logic::PalFuseCountFits(r4, 0, 512, &why)); // a PAL16L2's dump
    // The reverse case: 2048 lacks the eight polarity fuses this type needs.
    EXPECT_FALSE(logic::PalFuseCountFits(*logic::FindPalType("PAL16P8"), 0, 2048, &why));
    // An unknown name gives null, not the nearest type.
    EXPECT_EQ(logic::FindPalType("PAL16V8"), nullptr);
}

} // namespace
