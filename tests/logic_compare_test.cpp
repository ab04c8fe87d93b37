// Comparing two maps by their logic: maps of one design laid out differently (terms and
// literals in another order, another 16V8 mode) are the same logic though their fuses differ;
// one changed literal, polarity, enable or AR is a difference that names what and where.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm/assemble.h"
#include "logic/compare.h"
#include "logic/model.h"

namespace {

constexpr const char* k16 = "GAL16V8\nCMP\nA B C D E F G H I GND\nJ K L M N O P Q R VCC\n";
constexpr const char* k22 =
    "GAL22V10\nCMP\nA B C D E F G H I J K GND\nL M N O P Q R S T U V VCC\n";

logic::Model ModelOf(const std::string& equations, const char* pins = k16) {
    assembler::Assembly a;
    assembler::SourceError error;
    EXPECT_TRUE(assembler::Assemble(pins + equations + "DESCRIPTION\n", 0, &a, &error))
        << error.message;
    logic::Model m;
    EXPECT_TRUE(logic::BuildModel(a.type, a.fuses.data(), &m));
    return m;
}

std::vector<std::string> Differences(const logic::Model& a, const logic::Model& b) {
    std::vector<std::string> lines;
    for (const logic::LogicDifference& d : logic::CompareLogic(a, b, "A", "B"))
        lines.push_back((d.pin ? "pin " + std::to_string(d.pin) + ": " : "") + d.text);
    return lines;
}

TEST(LogicCompare, OneDesignLaidOutDifferentlyIsTheSameLogic) {
    struct Case {
        const char* name;
        std::string a, b;
        const char* pins = k16;
    } cases[] = {
        {"terms and literals in another order", "R = A * B + /C * D\nQ = R * E + E\n",
         "R = D * /C + B * A\nQ = E + E * R\n"},
        {"a repeated term and a term that can never be true",
         "R = A * B\n", "R = A * B + C * /C + B * A\n"},
        // Every macrocell used: in simple mode an unused one would drive its pin high.
        {"simple mode against complex mode with an enable always true",
         "R = A * B\nQ = B\nP = C\nO = D\nN = E\nM = F\nL = G\nK = H\n",
         "R.T = A * B\nQ = B\nP = C\nO = D\nN = E\nM = F\nL = G\nK = H\n"},
        {"22V10 registered feedback", "V.R = /V * A\nAR = B\n", "V.R = A * /V\nAR = B\n", k22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Differences(ModelOf(c.a, c.pins), ModelOf(c.b, c.pins)),
                  std::vector<std::string>{});
    }
}

TEST(LogicCompare, EachDifferenceNamesItsPinAndWhereTheMapsDisagree) {
    struct Case {
        const char* name;
        std::string a, b;
        std::vector<std::string> want;
        const char* pins = k16;
    } cases[] = {
        {"one literal changed", "R = A * B + C\nQ = D\n", "R = A * /B + C\nQ = D\n",
         {"pin 19: the function differs: with pin 1 high, pin 2 low, pin 3 low the pin is low in "
          "A, high in B"}},
        {"polarity alone, the pin doing the same", "R = /A\n", "/R = A\n",
         {"pin 19: active high in A, active low in B (the pin's function is the same)"}},
        {"an output against an unused pin, which floats on the 22V10", "V = A\nU = B\n", "V = A\n",
         {"pin 22: a combinational output in A, not driven (an input or unused) in B"}, k22},
        // On the 16V8 an unused macrocell drives high in simple mode (AC1 0, XOR 0).
        {"an unused 16V8 pin in simple mode", "R = A\nQ = B\n", "R = A\n",
         {"pin 18: active high in A, active low in B",
          "pin 18: the function differs: with pin 2 low the pin is low in A, high in B"}},
        {"combinational against registered", "V = A\n", "V.R = A\n",
         {"pin 23: a combinational output in A, a registered output in B"}, k22},
        {"the enable term", "R.T = A\nR.E = B\n", "R.T = A\nR.E = /B\n",
         {"pin 19: the enable differs: with pin 2 low the pin is not driven in A, driven in B"}},
        {"AR", "V.R = A\nAR = B\n", "V.R = A\nAR = C\n",
         {"AR differs: with pin 2 high, pin 3 low it is true in A, false in B"}, k22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Differences(ModelOf(c.a, c.pins), ModelOf(c.b, c.pins)), c.want);
    }
}

TEST(LogicCompare, SameFunctionComparesTruthTablesNotTerms) {
    // A * B + A * /B is A; A + /A is always true, whatever it reads.
    using logic::PinLiteral;
    const logic::Sum a{{{PinLiteral{1, false}, PinLiteral{2, false}},
                        {PinLiteral{1, false}, PinLiteral{2, true}}}};
    const logic::Sum justA{{{PinLiteral{1, false}}}};
    const logic::Sum always{{{PinLiteral{3, false}}, {PinLiteral{3, true}}}};
    const logic::Sum one{{{}}};
    logic::Disagreement d;
    EXPECT_TRUE(logic::SameFunction(a, justA, false, &d));
    EXPECT_TRUE(logic::SameFunction(always, one, false, &d));
    EXPECT_FALSE(logic::SameFunction(justA, justA, true, &d));
    EXPECT_FALSE(logic::SameFunction(a, one, false, &d));
    ASSERT_EQ(d.levels.size(), 2u);
    EXPECT_FALSE(d.levels[0].high); // pin 1 low: A's sum is false, B's true
    EXPECT_FALSE(d.a);
    EXPECT_TRUE(d.b);
}

} // namespace
