// Small maps of our own, one per macrocell mode of each family, with fuse numbers and columns
// taken from the data sheets' logic diagrams: their equations as `show` prints them, and
// their outputs under vectors that exercise feedback, enables, clocks, preload, AR and SP.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "device/device.h"
#include "logic/equations.h"
#include "logic/model.h"
#include "logic/vectors.h"

namespace {

// A fuse map built as an assembler would: every fuse 0 (unused rows never true), every PTD
// fuse 1, then the terms and architecture bits a test names.
struct Map {
    explicit Map(int type) : type(type), fuses(kFuseMapSize, 0) {
        if (type == GAL16V8 || type == ATF16V8B)
            for (int r = 0; r < 64; ++r)
                fuses[2128 + r] = 1;
        if (type == GAL20V8)
            for (int r = 0; r < 64; ++r)
                fuses[2640 + r] = 1;
    }
    int Columns() const { return type == GAL20V8 ? 40 : Is22V10Family(type) ? 44 : 32; }
    // Row `row` takes exactly the columns listed (even: true, odd: complement).
    Map& Term(int row, std::initializer_list<int> columns) {
        for (int c = 0; c < Columns(); ++c)
            fuses[row * Columns() + c] = 1;
        for (int c : columns)
            fuses[row * Columns() + c] = 0;
        return *this;
    }
    Map& Set(int fuse, int value = 1) {
        fuses[fuse] = static_cast<char>(value);
        return *this;
    }
    logic::Model Model() const {
        logic::Model m;
        EXPECT_TRUE(logic::BuildModel(type, fuses.data(), &m));
        return m;
    }
    int type;
    std::vector<char> fuses;
};

// One vector: the conditions named, X on every other pin, N on the power pins.
std::string Vec(int pins, std::initializer_list<std::pair<int, char>> conditions) {
    std::string v(pins, 'X');
    v[pins / 2 - 1] = v[pins - 1] = 'N';
    for (auto [pin, c] : conditions)
        v[pin - 1] = c;
    return v;
}

// Runs the vectors in order and returns each failure as "vector N pin P: want/got".
std::vector<std::string> Failures(const logic::Model& model, std::vector<std::string> vectors) {
    logic::JedecFields fields;
    for (size_t i = 0; i < vectors.size(); ++i)
        fields.vectors.push_back({static_cast<long>(i + 1), vectors[i], 0});
    logic::VectorRun run;
    std::string error;
    EXPECT_TRUE(logic::RunVectors(model, fields, &run, &error)) << error;
    std::vector<std::string> out;
    for (const logic::Failure& f : run.failures)
        out.push_back("vector " + std::to_string(f.vector) + " pin " + std::to_string(f.pin) +
                      ": " + (f.problem.empty() ? std::string{f.expected, '/', f.got} : f.problem));
    return out;
}

using Strings = std::vector<std::string>;

// GAL16V8 simple mode: pin 19 active low with a term removed by its PTD fuse, pin 18 reading
// pin 19 back through its pin, pin 17 an input read by centre pin 16.
Map Simple16(int type) {
    Map m(type);
    m.Set(2192).Set(2193, 0);         // SYN 1, AC0 0
    m.Term(0, {0, 5}).Term(1, {8});   // pin 2 * /pin 3 + pin 4
    m.Term(2, {12}).Set(2128 + 2, 0); // pin 5, removed by PTD(2)
    m.Set(2049).Term(8, {6});         // XOR(1): pin 18 = pin 19
    m.Set(2120 + 2);                  // AC1(2): pin 17 is an input
    m.Set(2051).Term(24, {15});       // pin 16 = /pin 17
    for (int n : {4, 5, 6, 7})
        m.Set(2120 + n); // the rest inputs; centre pin 15 cannot be one
    return m;
}

TEST(LogicModel, Gal16V8SimpleMode) {
    for (int type : {GAL16V8, ATF16V8B}) {
        const logic::Model model = Simple16(type).Model();
        EXPECT_EQ(logic::EquationsText(model, "GAL16V8"),
                  "GAL16V8 in simple mode\n"
                  "pin 12: unused\n"
                  "pin 13: unused\n"
                  "pin 14: unused\n"
                  "pin 15: combinational output, active low, 0 of 8 terms, always enabled\n"
                  "  /O15 = 0\n"
                  "pin 16: combinational output, active high, 1 of 8 terms, always enabled\n"
                  "  O16 = /I17\n"
                  "pin 17: input\n"
                  "pin 18: combinational output, active high, 1 of 8 terms, always enabled\n"
                  "  O18 = O19\n"
                  "pin 19: combinational output, active low, 2 of 8 terms, always enabled\n"
                  "  /O19 = I2 * /I3 + I4\n");
        EXPECT_EQ(
            Failures(
                model,
                {Vec(20, {{2, '1'},
                          {3, '0'},
                          {4, '0'},
                          {5, '1'},
                          {17, '0'},
                          {19, 'L'},
                          {18, 'L'},
                          {16, 'H'},
                          {15, 'H'}}),
                 Vec(20,
                     {{2, '0'}, {4, '0'}, {5, '1'}, {17, '1'}, {19, 'H'}, {18, 'H'}, {16, 'L'}}),
                 Vec(20, {{4, '1'}, {19, 'L'}, {18, 'L'}, {17, 'Z'}})}),
            Strings{});
    }
}

// Complex mode: pin 18 enabled by pin 1, pin 17 reading pin 18 through the pin, so that with
// pin 18 off the level driven from outside reaches pin 17.
TEST(LogicModel, Gal16V8ComplexMode) {
    Map m(GAL16V8);
    m.Set(2192).Set(2193); // SYN 1, AC0 1
    for (int n = 0; n < 8; ++n)
        m.Set(2120 + n);                      // AC1 1 everywhere
    m.Set(2049).Term(8, {2}).Term(9, {0, 4}); // O18.OE = pin 1; O18 = pin 2 * pin 3
    m.Term(16, {}).Term(17, {6});             // pin 17 always enabled, active low, = pin 18
    const logic::Model model = m.Model();
    EXPECT_EQ(logic::EquationsText(model, "GAL16V8"),
              "GAL16V8 in complex mode\n"
              "pin 12: unused\n"
              "pin 13: unused\n"
              "pin 14: unused\n"
              "pin 15: unused\n"
              "pin 16: unused\n"
              "pin 17: combinational output, active low, 1 of 7 terms, always enabled\n"
              "  /O17 = O18\n"
              "pin 18: combinational output, active high, 1 of 7 terms, enabled by its OE term\n"
              "  O18 = I2 * I3\n"
              "  O18.OE = I1\n"
              "pin 19: unused\n");
    EXPECT_EQ(Failures(model, {Vec(20, {{1, '1'}, {2, '1'}, {3, '1'}, {18, 'H'}, {17, 'L'}}),
                               Vec(20, {{1, '1'}, {2, '0'}, {18, 'L'}, {17, 'H'}}),
                               // undriven, the pull-up holds pin 18 high
                               Vec(20, {{1, '0'}, {18, 'Z'}, {17, 'L'}}),
                               Vec(20, {{1, '0'}, {18, '1'}, {17, 'L'}}),
                               Vec(20, {{1, '0'}, {18, '0'}, {17, 'H'}, {19, 'Z'}})}),
              Strings{});
}

// Combinations the data sheets leave undefined are read as the nearest defined mode, and said;
// AC1 0 on a complex-mode macrocell nobody uses is what assemblers write, so it is not.
TEST(LogicModel, UndefinedCombinationsAreReadAsTheNearestModeAndSaid) {
    Map neither(GAL16V8); // SYN 0, AC0 0
    logic::Model model = neither.Model();
    EXPECT_EQ(model.mode, logic::Mode::Registered);
    EXPECT_EQ(model.notes,
              Strings{"SYN 0 with AC0 0 is not a defined mode; read as registered mode"});
    // nothing but 0: what a secured chip reads back
    EXPECT_EQ(Map(GAL22V10).Model().notes,
              Strings{"every fuse is 0, as a chip with its security fuse set reads back: this "
                      "map holds no design"});

    Map complex(GAL16V8);
    complex.Set(2192).Set(2193).Term(9, {0}); // pin 18 uses a term with AC1 0
    model = complex.Model();
    EXPECT_EQ(model.notes, Strings{"pin 18: AC1 0 is not defined in complex mode; read as AC1 1"});
    EXPECT_EQ(model.cells[1].oeRow, 8);
}

// Registered mode: pin 19 active high, pin 18 active low loading pin 19's feedback, pin 17
// combinational on pin 18's feedback, which stays while pin 11 floats the registered pins.
Map Registered16() {
    Map m(GAL16V8);
    m.Set(2192, 0).Set(2193); // SYN 0, AC0 1
    for (int n = 2; n < 8; ++n)
        m.Set(2120 + n);                    // AC1(0), AC1(1) 0: pins 19 and 18 registered
    m.Set(2048).Term(0, {0});               // O19.R = pin 2
    m.Term(8, {2});                         // /O18.R = pin 19's feedback
    m.Set(2050).Term(16, {}).Term(17, {7}); // O17 = /pin 18's feedback, always enabled
    return m;
}

TEST(LogicModel, Gal16V8RegisteredMode) {
    const logic::Model model = Registered16().Model();
    EXPECT_EQ(logic::EquationsText(model, "GAL16V8"),
              "GAL16V8 in registered mode: pin 1 clocks the registers, pin 11 low enables "
              "their outputs\n"
              "pin 12: unused\n"
              "pin 13: unused\n"
              "pin 14: unused\n"
              "pin 15: unused\n"
              "pin 16: unused\n"
              "pin 17: combinational output, active high, 1 of 7 terms, always enabled\n"
              "  O17 = /O18\n"
              "pin 18: registered output, active low, 1 of 8 terms, enabled while pin 11 is "
              "low\n"
              "  /O18.R = O19\n"
              "pin 19: registered output, active high, 1 of 8 terms, enabled while pin 11 is "
              "low\n"
              "  O19.R = I2\n");
    EXPECT_EQ(Failures(model,
                       {// power-up: Q = 0, so both registered pins are high
                        Vec(20, {{1, '0'}, {11, '0'}, {2, '0'}, {19, 'H'}, {18, 'H'}, {17, 'L'}}),
                        Vec(20, {{1, 'C'}, {11, '0'}, {2, '0'}, {19, 'L'}, {18, 'L'}, {17, 'H'}}),
                        Vec(20, {{1, 'C'}, {11, '0'}, {2, '1'}, {19, 'H'}, {18, 'H'}, {17, 'L'}}),
                        Vec(20, {{1, '0'}, {11, '1'}, {19, 'Z'}, {18, 'Z'}, {17, 'L'}}),
                        // a clock that goes from 0 to 1 between vectors clocks too
                        Vec(20, {{1, '1'}, {11, '0'}, {2, '0'}, {19, 'L'}, {18, 'L'}}),
                        Vec(20, {{1, 'P'}, {11, '0'}, {19, '1'}, {18, '0'}}),
                        Vec(20, {{1, '0'}, {11, '0'}, {19, 'H'}, {18, 'L'}, {17, 'H'}})}),
              Strings{});
}

// The 20V8 moves pins 1, 13, 23 and 14 between modes: simple mode reads 1 and 13 in the
// pairs registered mode gives to 23 and 14.
TEST(LogicModel, Gal20V8SimpleAndRegisteredModes) {
    Map simple(GAL20V8);
    simple.Set(2704).Set(2705, 0);     // SYN 1, AC0 0
    simple.Set(2560).Term(0, {2, 39}); // O22 = pin 1 * /pin 13
    simple.Term(8, {6}).Term(9, {34}); // /O21 = pin 23 + pin 14
    for (int n = 2; n < 8; ++n)
        simple.Set(2632 + n);
    logic::Model model = simple.Model();
    const std::string text = logic::EquationsText(model, "GAL20V8");
    EXPECT_NE(text.find("  O22 = I1 * /I13\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  /O21 = I23 + I14\n"), std::string::npos) << text;
    EXPECT_EQ(
        Failures(model,
                 {Vec(24, {{1, '1'}, {13, '0'}, {23, '0'}, {14, '0'}, {22, 'H'}, {21, 'H'}}),
                  Vec(24, {{1, '1'}, {13, '1'}, {23, '0'}, {14, '1'}, {22, 'L'}, {21, 'L'}})}),
        Strings{});

    Map registered(GAL20V8);
    registered.Set(2704, 0).Set(2705); // SYN 0, AC0 1
    registered.Set(2560).Term(0, {2}); // O22.R = pin 23
    for (int n = 1; n < 8; ++n)
        registered.Set(2632 + n);
    registered.Set(2567).Term(56, {}).Term(57, {38}); // O15 = pin 14
    model = registered.Model();
    const std::string rtext = logic::EquationsText(model, "GAL20V8");
    EXPECT_NE(rtext.find("pin 13 low enables"), std::string::npos) << rtext;
    EXPECT_NE(rtext.find("  O22.R = I23\n"), std::string::npos) << rtext;
    EXPECT_NE(rtext.find("  O15 = I14\n"), std::string::npos) << rtext;
    EXPECT_EQ(
        Failures(model, {Vec(24, {{1, 'C'}, {13, '0'}, {23, '0'}, {14, '1'}, {22, 'L'}, {15, 'H'}}),
                         Vec(24, {{1, '0'}, {13, '1'}, {22, 'Z'}})}),
        Strings{});
}

// 22V10: a registered active-high and a registered active-low output, AR and SP, and two
// combinational outputs, one enabled by a term and read back through its pin by the other.
Map Map22(int type) {
    Map m(type);
    m.Term(0, {16});                                    // AR = pin 5
    m.Term(131, {20});                                  // SP = pin 6
    m.Set(5808).Term(1, {}).Term(2, {4});               // pin 23: S0 1, S1 0: O23.R = pin 2
    m.Term(10, {}).Term(11, {2});                       // pin 22: S0 0, S1 0: D = pin 23's feedback
    m.Set(5812).Set(5813).Term(21, {8}).Term(22, {13}); // O21 = /pin 4, O21.OE = pin 3
    m.Set(5815).Term(34, {}).Term(35, {10});            // pin 20: S1 1, active low, = pin 21
    return m;
}

TEST(LogicModel, Gal22V10RegistersArSpAndEnables) {
    const logic::Model model = Map22(GAL22V10).Model();
    EXPECT_EQ(logic::EquationsText(model, "GAL22V10"),
              "GAL22V10\n"
              "  AR = I5\n"
              "  SP = I6\n"
              "pin 14: unused\n"
              "pin 15: unused\n"
              "pin 16: unused\n"
              "pin 17: unused\n"
              "pin 18: unused\n"
              "pin 19: unused\n"
              "pin 20: combinational output, active low, 1 of 14 terms, always enabled\n"
              "  /O20 = O21\n"
              "pin 21: combinational output, active high, 1 of 12 terms, enabled by its OE term\n"
              "  O21 = /I4\n"
              "  O21.OE = I3\n"
              // pin 23 shows Q, its feedback is /Q: the literal is the pin inverted
              "pin 22: registered output, active low, 1 of 10 terms, always enabled\n"
              "  /O22.R = /O23\n"
              "pin 23: registered output, active high, 1 of 8 terms, always enabled\n"
              "  O23.R = I2\n");
    const std::vector<std::string> vectors = {
        // power-up: Q = 0; pin 23 shows Q, pin 22 shows /Q
        Vec(24, {{1, '0'},
                 {2, '1'},
                 {3, '1'},
                 {4, '0'},
                 {5, '0'},
                 {6, '0'},
                 {23, 'L'},
                 {22, 'H'},
                 {21, 'H'},
                 {20, 'L'}}),
        Vec(24, {{1, 'C'}, {2, '1'}, {5, '0'}, {6, '0'}, {23, 'H'}, {22, 'L'}}),
        Vec(24, {{1, '0'}, {3, '0'}, {21, '0'}, {5, '0'}, {6, '0'}, {20, 'H'}}),
        Vec(24, {{1, '0'}, {3, '0'}, {5, '0'}, {6, '0'}, {21, 'Z'}}),
        Vec(24, {{1, '0'}, {5, '1'}, {6, '0'}, {23, 'L'}, {22, 'H'}}),
        Vec(24, {{1, 'C'}, {2, '0'}, {5, '0'}, {6, '1'}, {23, 'H'}, {22, 'L'}}),
        Vec(24, {{1, 'P'}, {5, '0'}, {6, '0'}, {23, '0'}, {22, '0'}}),
        Vec(24, {{1, '0'}, {5, '0'}, {6, '0'}, {23, 'L'}, {22, 'L'}}),
    };
    for (int type : {GAL22V10, ATF22V10B, ATF22V10C})
        EXPECT_EQ(Failures(Map22(type).Model(), vectors), Strings{}) << galinfo[type].name;
}

// An undriven input: the GAL22V10's pull-up reads high, the ATF22V10C's keeper holds the
// level last driven.
TEST(LogicModel, UndrivenInputsPullUpOrKeepTheirLevel) {
    const std::vector<std::string> vectors = {
        Vec(24, {{3, '1'}, {4, '0'}, {5, '0'}, {21, 'H'}}),
        Vec(24, {{3, '1'}, {4, 'F'}, {5, '0'}, {21, 'H'}}),
    };
    EXPECT_EQ(Failures(Map22(ATF22V10C).Model(), vectors), Strings{});
    EXPECT_EQ(Failures(Map22(GAL22V10).Model(), vectors), Strings{"vector 2 pin 21: H/L"});
}

// The ATF22V10C's power-down fuse (5892, past the standard map): while pin 4 is high every
// output and register holds, clock edges included.
TEST(LogicModel, Atf22V10CPowerDownPinHoldsEverything) {
    const std::vector<std::string> vectors = {
        Vec(24, {{1, '0'}, {2, '1'}, {3, '1'}, {4, '0'}, {5, '0'}, {6, '0'}, {21, 'H'}, {23, 'L'}}),
        Vec(24, {{1, 'C'}, {2, '1'}, {3, '1'}, {4, '1'}, {5, '0'}, {6, '0'}, {21, 'H'}, {23, 'L'}}),
        Vec(24, {{1, 'C'}, {2, '1'}, {3, '1'}, {4, '0'}, {5, '0'}, {6, '0'}, {21, 'H'}, {23, 'H'}}),
    };
    Map m = Map22(ATF22V10C);
    EXPECT_EQ(Failures(m.Model(), vectors),
              (Strings{"vector 2 pin 21: H/L", "vector 2 pin 23: L/H"}));
    m.Set(5892);
    const logic::Model model = m.Model();
    EXPECT_NE(logic::EquationsText(model, "ATF22V10C")
                  .find("note: the power-down fuse (5892) is set: pin 4 high holds every output "
                        "and register\n"),
              std::string::npos);
    EXPECT_EQ(Failures(model, vectors), Strings{});
}

// The conditions that need more than one level: K clocks on its last edge, an X drives the
// X field's level or, without one, a level that shows as X wherever it matters; an output
// fed back onto itself through an inversion never settles and reads X, without hanging.
TEST(LogicModel, KPulsesDefaultLevelsAndLoopsThatNeverSettle) {
    const logic::Model model = Map22(GAL22V10).Model();
    EXPECT_EQ(Failures(model, {Vec(24, {{1, '1'}, {2, '1'}, {5, '0'}, {6, '0'}, {23, 'L'}}),
                               Vec(24, {{1, 'K'}, {2, '1'}, {5, '0'}, {6, '0'}, {23, 'H'}})}),
              Strings{});

    logic::JedecFields fields;
    fields.vectors = {{1, Vec(24, {{3, '1'}, {5, '0'}, {21, 'H'}}), 0}};
    logic::VectorRun run;
    std::string error;
    ASSERT_TRUE(logic::RunVectors(model, fields, &run, &error));
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_EQ(run.failures[0].got, 'X');
    fields.defaultLevel = 0;
    ASSERT_TRUE(logic::RunVectors(model, fields, &run, &error));
    EXPECT_EQ(run.passed, 1);

    // I4 + /I4 is high whatever level the tester drives for the X.
    Map either(GAL22V10);
    either.Set(5812).Set(5813).Term(21, {}).Term(22, {12}).Term(23, {13});
    EXPECT_EQ(Failures(either.Model(), {Vec(24, {{21, 'H'}})}), Strings{});

    Map ring(GAL16V8);
    ring.Set(2192).Set(2193);
    for (int n = 0; n < 8; ++n)
        ring.Set(2120 + n);
    ring.Term(16, {}).Term(17, {10}); // /O17 = O17
    EXPECT_EQ(Failures(ring.Model(), {Vec(20, {{17, 'H'}})}), Strings{"vector 1 pin 17: H/X"});
}

// Vectors run in number order whatever the order in the file, and a number given twice
// keeps the later vector.
TEST(LogicModel, VectorsRunInNumberOrderAndALaterDuplicateReplaces) {
    const logic::Model model = Registered16().Model();
    logic::JedecFields fields;
    fields.vectors = {
        {3, Vec(20, {{1, 'C'}, {11, '0'}, {2, '1'}, {19, 'H'}}), 0},
        {2, Vec(20, {{1, 'C'}, {11, '0'}, {2, '0'}, {19, 'H'}}), 0}, // replaced below
        {1, Vec(20, {{1, '0'}, {11, '0'}, {19, 'H'}}), 0},
        {2, Vec(20, {{1, 'C'}, {11, '0'}, {2, '0'}, {19, 'L'}}), 0},
    };
    logic::VectorRun run;
    std::string error;
    ASSERT_TRUE(logic::RunVectors(model, fields, &run, &error));
    EXPECT_EQ(run.total, 3);
    EXPECT_EQ(run.passed, 3);
}

} // namespace
