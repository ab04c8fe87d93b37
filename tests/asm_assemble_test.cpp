// The assembler on sources of our own (tests/fixtures/pld/): fuses placed row by row as the
// data sheets lay them out, the mode each source chooses and why, the signature line in the
// UES, the Atmel twins, the JEDEC text read back by the system's reader, and a table of bad
// sources with the message and the position of each fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "asm/assemble.h"
#include "asm/jedec_output.h"
#include "device/device.h"
#include "logic/jedec_text.h"
#include "tests/support/engine_support.h"

namespace {

std::string Fixture(const std::string& name) {
    return ReadFileBytes(std::string(MORVENIX_SOURCE_DIR) + "/tests/fixtures/pld/" + name);
}

assembler::Assembly Assembled(const std::string& text, int type = 0) {
    assembler::Assembly a;
    assembler::SourceError error;
    EXPECT_TRUE(assembler::Assemble(text, type, &a, &error)) << error.message;
    return a;
}

// The columns of `row` whose fuse is 0, or "all 1"/"all 0".
std::string Zeros(const assembler::Assembly& a, int row, int columns) {
    std::string zeros;
    int ones = 0;
    for (int c = 0; c < columns; ++c) {
        if (a.fuses[row * columns + c]) ++ones;
        else zeros += (zeros.empty() ? "" : " ") + std::to_string(c);
    }
    if (ones == columns) return "all 1";
    return ones == 0 ? "all 0" : zeros;
}

// The 8 UES bytes, each read most significant bit first.
std::string Signature(const assembler::Assembly& a) {
    std::string bytes;
    for (int k = 0; k < 8; ++k) {
        unsigned char byte = 0;
        for (int j = 0; j < 8; ++j)
            byte = static_cast<unsigned char>(byte << 1 | a.fuses[galinfo[a.type].uesfuse + 8 * k + j]);
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

std::string Bits(const assembler::Assembly& a, int first, int count) {
    std::string bits;
    for (int f = first; f < first + count; ++f)
        bits += a.fuses[f] ? '1' : '0';
    return bits;
}

// The 22V10 example: registered active-high feedback flipped, an .E, AR and SP, and BUSY
// active low by its declaration. The rows and the checksum are a GAL assembler's.
TEST(Assembler, TwentyTwoVTenRowsFollowTheLogicDiagram) {
    const assembler::Assembly a = Assembled(Fixture("gal22v10-ex22.pld"));
    const struct {
        int row;
        const char* zeros;
    } rows[] = {
        {0, "20"},    {1, "all 1"},  {2, "4 8"},     {3, "2 5"},  {4, "all 0"},
        {10, "16"},   {11, "4 12"},  {12, "2 5 7"},  {13, "3 5 6"}, {14, "all 0"},
        {21, "all 1"}, {22, "3"},    {23, "7"},      {24, "all 0"}, {131, "24"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Zeros(a, r.row, 44), r.zeros) << "row " << r.row;
    EXPECT_EQ(Bits(a, 5808, 20), "10100100000000000000");
    EXPECT_EQ(Signature(a), "EX22 ; d");
    const std::string text = assembler::JedecText(a.type, a.fuses);
    EXPECT_NE(text.find("*QF5892*"), std::string::npos);
    EXPECT_NE(text.find("C4516"), std::string::npos);
}

TEST(Assembler, ModeComesFromTheWholeSource) {
    struct Case {
        const char* file;
        logic::Mode mode;
        const char* reason;
        const char* syn_ac0_ac1; // SYN, AC0, then AC1 of pins 19 down to 12 (or 22 to 15)
        const char* xors;
    } cases[] = {
        {"gal16v8-decoder.pld", logic::Mode::Simple, "", "10" "00000000", "11000100"},
        {"gal16v8-shifter.pld", logic::Mode::Registered, "Q0.R (line 5) is a registered output",
         "01" "01000000", "01111000"},
        {"gal20v8-tristate.pld", logic::Mode::Complex, "Y0.T (line 5) is a tristate output",
         "11" "00011111", "00001111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const assembler::Assembly a = Assembled(Fixture(c.file));
        EXPECT_EQ(a.mode, c.mode);
        EXPECT_EQ(a.modeReason, c.reason);
        const int base = a.type == GAL20V8 ? 2560 : 2048;
        EXPECT_EQ(Bits(a, base + 144, 2) + Bits(a, base + 72, 8), c.syn_ac0_ac1);
        EXPECT_EQ(Bits(a, base, 8), c.xors);
        EXPECT_EQ(Bits(a, base + 80, 64), std::string(64, '1')) << "PTD";
    }
    // Reading a centre pin, which simple mode cannot feed back, makes the device complex.
    const assembler::Assembly centre = Assembled("GAL16V8\n\nA B C D E F G H I GND\n"
                                                 "J K L M N O P Q R VCC\nR = A * N\nDESCRIPTION\n");
    EXPECT_EQ(centre.mode, logic::Mode::Complex);
    EXPECT_EQ(centre.modeReason, "pin 15 (N) is read on line 5, and simple mode has no input from it");
}

TEST(Assembler, TermsFillTheirMacrocellInSourceOrder) {
    const assembler::Assembly d = Assembled(Fixture("gal16v8-decoder.pld"));
    // Pin 12 (RAMCS, rows 56..63): MREQ & A15, MREQ & /A15 & A14 with MREQ declared low
    // (pin 4's complement column 9); the rest false.
    EXPECT_EQ(Zeros(d, 56, 32), "2 9");
    EXPECT_EQ(Zeros(d, 57, 32), "0 3 9");
    EXPECT_EQ(Zeros(d, 58, 32), "all 0");
    EXPECT_EQ(Zeros(d, 0, 32), "all 1") << "LED = VCC: the first row always true";
    EXPECT_EQ(Zeros(d, 8, 32), "all 0") << "DBG = GND";
    // Pin 17 reads pins 13, 12 and 14 through their simple-mode columns 22, 26 and 18.
    EXPECT_EQ(Zeros(d, 16, 32), "23");
    EXPECT_EQ(Zeros(d, 17, 32), "27");
    EXPECT_EQ(Zeros(d, 18, 32), "18");
    const assembler::Assembly t = Assembled(Fixture("gal20v8-tristate.pld"));
    // Pin 15 (Y0): enable OE1 in row 56, then A * B; pin 16 (Y1): enable /OE2 * C, no term;
    // pin 18 (Y3) never enabled; pin 17 (Y2) always.
    EXPECT_EQ(Zeros(t, 56, 40), "2");
    EXPECT_EQ(Zeros(t, 57, 40), "4 8");
    EXPECT_EQ(Zeros(t, 48, 40), "1 12");
    EXPECT_EQ(Zeros(t, 49, 40), "all 0");
    EXPECT_EQ(Zeros(t, 32, 40), "all 0");
    EXPECT_EQ(Zeros(t, 40, 40), "all 1");
    EXPECT_EQ(Zeros(t, 47, 40), "30") << "Y1 through pin 16's complex-mode column";
}

TEST(Assembler, SignatureIsTheRawStartOfLineTwo) {
    struct Case {
        const char* line2;
        std::string bytes;
    } cases[] = {
        {"Counter    ;  x", "Counter "},
        {"ABCDEFGHIJK", "ABCDEFGH"},
        {"AB\tCD", std::string("AB\0\0\0\0\0\0", 8)},
        {"AB\r", std::string("AB\r\0\0\0\0\0", 8)},
        {"", std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line2);
        const assembler::Assembly a =
            Assembled(std::string("GAL16V8\n") + c.line2 +
                      "\nA B C D E F G H I GND\nJ K L M N O P Q R VCC\nR = A\nDESCRIPTION\n");
        EXPECT_EQ(Signature(a), c.bytes);
    }
}

TEST(Assembler, AtmelTwinsTakeTheSameFuses) {
    struct Case {
        const char* file;
        int twin;
    } cases[] = {{"gal16v8-shifter.pld", ATF16V8B},
                 {"gal22v10-ex22.pld", ATF22V10B},
                 {"gal22v10-ex22.pld", ATF22V10C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(galinfo[c.twin].name);
        const std::string source = Fixture(c.file);
        const assembler::Assembly gal = Assembled(source), atf = Assembled(source, c.twin);
        EXPECT_EQ(atf.type, c.twin);
        EXPECT_EQ(atf.fuses, gal.fuses);
        const std::string text = assembler::JedecText(atf.type, atf.fuses);
        EXPECT_EQ(text.find(std::string("JEDEC file for ") + galinfo[c.twin].name), 0u);
        EXPECT_NE(text.find("*QF" + std::to_string(galinfo[c.twin].fuses) + "*"),
                  std::string::npos);
    }
    assembler::Assembly a;
    assembler::SourceError error;
    EXPECT_FALSE(assembler::Assemble(Fixture("gal16v8-shifter.pld"), GAL20V8, &a, &error));
    EXPECT_EQ(error.message, "the source is for a GAL16V8, and the GAL20V8 has another fuse map: "
                             "assemble it for GAL16V8 or ATF16V8B");
}

// Written as a file, the text reads back to the same fuses, framed as Save JEDEC frames it.
TEST(Assembler, JedecFileReadsBackToTheSameFuses) {
    for (const char* file : {"gal16v8-decoder.pld", "gal20v8-tristate.pld", "gal22v10-ex22.pld"}) {
        SCOPED_TRACE(file);
        const assembler::Assembly a = Assembled(Fixture(file));
        const std::string bytes = assembler::JedecFile(assembler::JedecText(a.type, a.fuses));
        ASSERT_GE(bytes.size(), 6u);
        EXPECT_EQ(bytes.front(), '\x02');
        EXPECT_EQ(bytes[bytes.size() - 5], '\x03');
        unsigned sum = 0;
        for (size_t i = 0; i + 4 < bytes.size(); ++i)
            sum += static_cast<unsigned>(static_cast<signed char>(bytes[i]));
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", sum & 0xFFFF);
        EXPECT_EQ(bytes.substr(bytes.size() - 4), hex);
        std::vector<char> fuses;
        std::string error;
        std::vector<std::string> warnings;
        ASSERT_TRUE(logic::ReadFuseMap(bytes, &fuses, &error, &warnings)) << error;
        EXPECT_TRUE(warnings.empty());
        EXPECT_TRUE(std::equal(fuses.begin(), fuses.begin() + galinfo[a.type].fuses,
                               a.fuses.begin()));
    }
}

constexpr const char* k16 = "GAL16V8\nBAD\nA B C D E F G H I GND\nJ K L M N O P Q R VCC\n";
constexpr const char* k22 =
    "GAL22V10\nBAD\nA B C D E F G H I J K GND\nL M N O P Q R S T U V VCC\n";

TEST(Assembler, BadSourcesNameTheFaultAndWhereItIs) {
    struct Case {
        std::string source;
        int line, column;
        const char* message;
    } cases[] = {
        {std::string(k16) + "R = A * FOO\nDESCRIPTION\n", 5, 9, "unknown pin name FOO"},
        {std::string(k16) + "A = B\nDESCRIPTION\n", 5, 1,
         "pin 1 (A) is an input-only pin and cannot be an output (the GAL16V8's outputs are "
         "pins 12 to 19)"},
        {std::string(k16) + "GND = B\nDESCRIPTION\n", 5, 1, "pin 10 (GND) is the ground pin GND"},
        {std::string(k16) + "VCC = B\nDESCRIPTION\n", 5, 1, "pin 20 (VCC) is the supply pin VCC"},
        {std::string(k16) + "R = A\nR.T = B\nDESCRIPTION\n", 6, 1,
         "pin 19 (R) is already an output, defined on line 5"},
        {std::string(k16) + "R = A + B + C + D + E + F + G + H + I\nDESCRIPTION\n", 5, 37,
         "pin 19 (R) has room for 8 product terms in simple mode, and R needs 9"},
        {std::string(k16) + "R.T = A\nQ = A + B + C + D + E + F + G + H\nDESCRIPTION\n", 6, 33,
         "pin 18 (Q) has room for 7 product terms in complex mode, and Q needs 8; the device is "
         "in complex mode because R.T (line 5) is a tristate output"},
        {std::string(k16) + "Q.T = A\nP = R\nDESCRIPTION\n", 6, 5,
         "pin 19 (R) cannot be read in complex mode (the two outer macrocells have no input to "
         "the array); the device is in complex mode because Q.T (line 5) is a tristate output"},
        {std::string(k16) + "P = N\nQ = R\nDESCRIPTION\n", 6, 5,
         "pin 19 (R) cannot be read in complex mode (the two outer macrocells have no input to "
         "the array); the device is in complex mode because pin 15 (N) is read on line 5"},
        {std::string(k16) + "R.R = B\nQ = A\nDESCRIPTION\n", 6, 5,
         "pin 1 (A) clocks the registers in registered mode and cannot be read; the device is "
         "in registered mode because R.R (line 5) is a registered output"},
        {std::string(k16) + "R.R = J\nDESCRIPTION\n", 5, 7,
         "pin 11 (J) enables the registered outputs in registered mode"},
        {std::string(k16) + "R.R = B\nR.E = C\nDESCRIPTION\n", 6, 1,
         "R.E: the registered outputs of the GAL16V8 are enabled by pin 11, not by a term"},
        {std::string(k16) + "R = B\nR.E = C\nDESCRIPTION\n", 6, 1,
         "R.E: R (line 5) is a plain output without an enable term; write R.T to give it one"},
        {std::string(k16) + "R.E = C\nR.T = B\nDESCRIPTION\n", 5, 1,
         "R.E comes before the equation of R: define R.T first"},
        {std::string(k16) + "R.T = B\nR.E = C + D\nDESCRIPTION\n", 6, 11,
         "R.E takes one product term: no '+'"},
        {std::string(k16) + "R.T = B\nR.E = C\nR.E = D\nDESCRIPTION\n", 7, 1,
         "R.E is given twice (first on line 6)"},
        {std::string(k16) + "AR = B\nDESCRIPTION\n", 5, 1,
         "AR (asynchronous reset) exists only on the GAL22V10, not on the GAL16V8"},
        {std::string(k16) + "R = A\n", 6, 1, "the source ends without DESCRIPTION"},
        {std::string(k16) + "DESCRIPTION\n", 5, 1, "there are no equations before DESCRIPTION"},
        {std::string(k16) + "R = A *\n", 6, 1, "the source ends inside an equation"},
        {std::string(k16) + "R.t = A\nDESCRIPTION\n", 5, 3, "unknown suffix .t"},
        {std::string(k16) + "R A\nDESCRIPTION\n", 5, 1, "'=' expected after R"},
        // A misspelt DESCRIPTION is told at its own line, not at the free text after it.
        {std::string(k16) + "R = A\nDESCRIPTON\n\nthe counter of board 2\n", 6, 1,
         "'=' expected after DESCRIPTON"},
        {std::string(k16) + "R = A\n  /R.T  Q\nDESCRIPTION\n", 6, 4,
         "'=' expected after R and its suffix"},
        {std::string(k16) + "R = A * GND\nDESCRIPTION\n", 5, 9,
         "GND and VCC may only stand alone on the right side"},
        {std::string(k16) + "R = /GND\nDESCRIPTION\n", 5, 6, "write VCC instead of /GND"},
        {std::string(k16) + "R = / A\nDESCRIPTION\n", 5, 5, "'/' must stand directly before"},
        {"GAL16V8\nBAD\nA B C D E F G H I GND\nJ NC L M N O P Q R VCC\nR = NC\nDESCRIPTION\n", 5,
         5, "NC marks an unconnected pin; it cannot be read"},
        {"gal16v8\nBAD\n", 1, 1, "the first line must begin with the device"},
        {"ATF16V8B\nBAD\n", 1, 1, "write the GAL twin GAL16V8 here and give --type ATF16V8B"},
        {"GAL16V8\nBAD\nA B C D E F G H I GND\nJ K L M N O P Q\nR = A\n", 5, 3,
         "'=' cannot be part of the pin list (pin names are letters and digits); the GAL16V8 "
         "has 20 pins and 19 are named"},
        {"GAL16V8\nBAD\nA B C D E F G H GND I\nJ K L M N O P Q R VCC\n", 3, 17,
         "GND must be pin 10, not pin 9"},
        {"GAL16V8\nBAD\nA B C D E F G H I GND\nJ K L M N O P Q A VCC\n", 4, 17,
         "the pin name A is given twice, to pins 1 and 19"},
        {"GAL16V8\nBAD\nA B C D E F G H I GND\nJ K L M N O P Q LONGNAME9 VCC\n", 4, 17,
         "the pin name LONGNAME9 is longer than 8 characters"},
        {"GAL16V8\nBAD\nA B C D E F G H I_2 GND\n", 3, 18, "'_' cannot be part of the pin list"},
        {"GAL22V10\nBAD\nA B C D E F G H I J AR GND\n", 3, 21, "AR is reserved on the GAL22V10"},
        {std::string(k22) + "V = A + B + C + D + E + F + G + H + I\nDESCRIPTION\n", 5, 37,
         "pin 23 (V) has room for 8 product terms, and V needs 9"},
        {std::string(k22) + "AR = A\nAR = B\nDESCRIPTION\n", 6, 1,
         "AR is given twice (first on line 5)"},
        {std::string(k22) + "SP = A + B\nDESCRIPTION\n", 5, 10, "SP takes one product term"},
        {std::string(k22) + "AR.R = A\nDESCRIPTION\n", 5, 1, "AR takes no suffix"},
        {std::string(k22) + "V = AR\nDESCRIPTION\n", 5, 5, "AR cannot be read in an equation"},
        {std::string(k22) + "V.CLK = A\nDESCRIPTION\n", 5, 3, ".CLK belongs to the GAL20RA10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        assembler::Assembly a;
        assembler::SourceError error;
        ASSERT_FALSE(assembler::Assemble(c.source, 0, &a, &error));
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
        int line = 0, column = 0;
        assembler::LineAndColumnOf(c.source, error.position, &line, &column);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(column, c.column);
    }
}

} // namespace
