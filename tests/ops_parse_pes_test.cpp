// The programming parameters derived from a signature: both algorithm tables, the codes of
// algorithm 5, the fixed parameters of the ATF types, the National variants, and the
// parameters an algorithm without an entry leaves alone.
#include <gtest/gtest.h>

#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "ops/signature.h"

namespace {

// Left in place by ParsePES whenever a parameter is not set.
constexpr int16_t kOldVpp = 7, kOldProg = 8, kOldErase = 9;

constexpr uint8_t kLattice = 0xA1, kNational = 0x8F;

struct Case {
    GALTYPE type;
    uint8_t algoByte; // pes[1]
    uint8_t maker;    // pes[3]
    int16_t vpp, progtime, erasetime;
};

// Algorithm 5 parameters laid into pes[4] and pes[5]: erase code in bits 2-4 of pes[4],
// pulse code in bits 5-7 of pes[4] with its top bit in bit 0 of pes[5], voltage code in
// bits 1-5 of pes[5].
void SetCodes(int erase, int pulse, int voltage, uint8_t otherBits = 0) {
    pes[4] = static_cast<uint8_t>((erase << 2) | ((pulse & 7) << 5) | (otherBits & 0x03));
    pes[5] = static_cast<uint8_t>((pulse >> 3) | (voltage << 1) | (otherBits & 0xC0));
}

// A signature with the given algorithm byte and maker, and parameters ParsePES must overwrite
// or leave; the codes of algorithm 5 are laid in afterwards with SetCodes.
void Prepare(GALTYPE type, uint8_t algoByte, uint8_t maker) {
    std::memset(pes, 0, sizeof pes);
    pes[1] = algoByte;
    pes[3] = maker;
    gal = type;
    vpp = kOldVpp;
    progtime = kOldProg;
    erasetime = kOldErase;
}

void Expect(const Case& c) {
    SCOPED_TRACE(testing::Message() << galinfo[c.type].name << " pes[1]=" << int(c.algoByte)
                                    << " pes[3]=" << int(c.maker));
    Prepare(c.type, c.algoByte, c.maker);
    ParsePES();
    EXPECT_EQ(vpp, c.vpp);
    EXPECT_EQ(progtime, c.progtime);
    EXPECT_EQ(erasetime, c.erasetime);
}

TEST(ParsePES, AlgorithmTableOf16V8And20V8) {
    for (GALTYPE type : {GAL16V8, GAL20V8}) {
        const Case cases[] = {
            {type, 0, kLattice, 63, 100, 100},   {type, 1, kLattice, 63, 80, 100},
            {type, 2, kLattice, 66, 10, 100},    {type, 3, kLattice, 58, 40, 100},
            {type, 3, kNational, 60, 40, 100},   {type, 4, kLattice, 56, 100, 100},
            {type, 4, kNational, 56, 100, 100},  // National changes only algorithm 3
            {type, 0, kNational, 63, 100, 100},  // and never the erase pulse here
            {type, 0xF2, kLattice, 66, 10, 100}, // only the low nibble names the algorithm
        };
        for (const Case& c : cases)
            Expect(c);
    }
}

TEST(ParsePES, AlgorithmTableOf22V10AndOfNoType) {
    for (GALTYPE type : {GAL22V10, UNKNOWN}) {
        const Case cases[] = {
            {type, 0, kLattice, 66, 10, 100},
            {type, 1, kLattice, 63, 100, 100},
            {type, 2, kLattice, 58, 40, 100},
            {type, 2, kNational, 60, 40, 50},
            {type, 3, kLattice, 56, 100, 100},
            {type, 3, kNational, 56, 100, 50},
            {type, 4, kLattice, kOldVpp, kOldProg, 100}, // only the erase pulse
            {type, 4, kNational, kOldVpp, kOldProg, 50},
        };
        for (const Case& c : cases)
            Expect(c);
    }
}

TEST(ParsePES, AlgorithmsWithoutAnEntryKeepVoltageAndPulse) {
    for (int algo = 6; algo <= 15; algo++) {
        const auto a = static_cast<uint8_t>(algo);
        Expect({GAL16V8, a, kLattice, kOldVpp, kOldProg, 100});
        Expect({GAL20V8, a, kNational, kOldVpp, kOldProg, 100});
        Expect({GAL22V10, a, kLattice, kOldVpp, kOldProg, 100});
        Expect({GAL22V10, a, kNational, kOldVpp, kOldProg, 50});
        Expect({UNKNOWN, a, kLattice, kOldVpp, kOldProg, 100});
    }
}

TEST(ParsePES, Algorithm5DecodesItsCodes) {
    struct CodeCase {
        int erase, pulse, voltage;
        int16_t erasetime, progtime, vpp;
    };
    const CodeCase cases[] = {
        {0, 0, 0, 12, 1, 20},                              // 25 / 2 drops the fraction; 5.00 V
        {1, 1, 1, 25, 2, 22},      {2, 3, 14, 50, 10, 48}, // 12.00 V
        {3, 7, 20, 100, 50, 60},                           // pulse code 7 sits wholly in pes[4]
        {4, 8, 21, 200, 60, 62}, // pulse code 8 is the bit in pes[5] alone
        {5, 12, 22, 400, 100, 64}, {6, 13, 30, 800, 200, 80}, {7, 14, 31, 1600, 0, 82}, // 20.50 V
        {0, 15, 0, 12, 0, 20},
    };
    for (GALTYPE type : {GAL16V8, GAL20V8, GAL22V10, UNKNOWN}) {
        for (const CodeCase& c : cases) {
            for (uint8_t other :
                 {uint8_t{0x00}, uint8_t{0xC3}}) { // neighbouring bits must not leak
                SCOPED_TRACE(testing::Message()
                             << galinfo[type].name << " e=" << c.erase << " p=" << c.pulse
                             << " v=" << c.voltage << " other=" << int(other));
                Prepare(type, 0x05 | 0x80 | 0x10,
                        kNational); // master and 3.3 V bits are not the algorithm
                SetCodes(c.erase, c.pulse, c.voltage, other);
                ParsePES();
                EXPECT_EQ(erasetime, c.erasetime);
                EXPECT_EQ(progtime, c.progtime);
                EXPECT_EQ(vpp, c.vpp);
            }
        }
    }
}

TEST(ParsePES, AtfTypesAreFixedWhateverTheSignature) {
    for (GALTYPE type : {ATF16V8B, ATF22V10B, ATF22V10C}) {
        for (uint8_t algo : {uint8_t{0}, uint8_t{3}, uint8_t{4}, uint8_t{5}, uint8_t{9}}) {
            for (uint8_t maker : {kLattice, kNational}) {
                Prepare(type, algo, maker);
                SetCodes(7, 14, 31);
                ParsePES();
                SCOPED_TRACE(testing::Message() << galinfo[type].name << " algo " << int(algo));
                EXPECT_EQ(vpp, 48);
                EXPECT_EQ(progtime, 10);
                EXPECT_EQ(erasetime, 100);
            }
        }
    }
}

} // namespace
