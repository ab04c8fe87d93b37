// The PAL table. Fuse counts, array widths, the column pairs and each output's rows are those
// of the PALs' logic diagrams (rows numbered from the highest output pin down, row r's fuses
// at r × columns, the true column of a pair even); the polarity fuses of a P type follow the
// array, bit k for output k. The R types' clock is pin 1 and their registers' /OE is pin 11
// (20-pin) or pin 13 (24-pin), neither of which is in the array.
#include "logic/pal_types.h"

#include <cctype>

#include "jedec/map_reader.h"

namespace logic {

namespace {

using P = PalPolarity;

// Column pairs by family.
constexpr std::array<int8_t, 20> k10 = {2, 1, 3, 4, 5, 6, 7, 8, 9, 11};
constexpr std::array<int8_t, 20> k12 = {2, 1, 3, 19, 4, 5, 6, 7, 8, 12, 9, 11};
constexpr std::array<int8_t, 20> k14 = {2, 1, 3, 19, 4, 18, 5, 6, 7, 13, 8, 12, 9, 11};
constexpr std::array<int8_t, 20> k16 = {2, 1, 3, 19, 4, 18, 5, 17, 6, 14, 7, 13, 8, 12, 9, 11};
constexpr std::array<int8_t, 20> k16L8 = {2, 1, 3, 18, 4, 17, 5, 16, 6, 15, 7, 14, 8, 13, 9, 11};
constexpr std::array<int8_t, 20> k16R = {2, 19, 3, 18, 4, 17, 5, 16, 6, 15, 7, 14, 8, 13, 9, 12};
constexpr std::array<int8_t, 20> k12L10 = {2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
constexpr std::array<int8_t, 20> k14L8 = {2, 1, 3, 23, 4, 5, 6, 7, 8, 9, 10, 14, 11, 13};
constexpr std::array<int8_t, 20> k16L6 = {2, 1, 3, 23, 4, 22, 5, 6, 7, 8, 9, 15, 10, 14, 11, 13};
constexpr std::array<int8_t, 20> k18L4 = {2, 1, 3, 23, 4, 22, 5, 21, 6, 7,
                                          8, 16, 9, 15, 10, 14, 11, 13};
constexpr std::array<int8_t, 20> k20L2 = {2, 1, 3, 23, 4, 22, 5,  21, 6,  20,
                                          7, 17, 8, 16, 9, 15, 10, 14, 11, 13};
constexpr std::array<int8_t, 20> k20L8 = {2, 1, 3, 23, 4, 21, 5,  20, 6,  19,
                                          7, 18, 8, 17, 9, 16, 10, 14, 11, 13};
constexpr std::array<int8_t, 20> k20L10 = {2, 1, 3, 22, 4, 21, 5,  20, 6,  19,
                                           7, 18, 8, 17, 9, 16, 10, 15, 11, 13};
constexpr std::array<int8_t, 20> k20R = {2, 23, 3, 22, 4, 21, 5,  20, 6,  19,
                                         7, 18, 8, 17, 9, 16, 10, 15, 11, 14};
constexpr std::array<int8_t, 20> kNone = {};

constexpr std::array<int8_t, 10> kTwo = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr std::array<int8_t, 10> kFour = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr std::array<int8_t, 10> kEight = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
constexpr std::array<int8_t, 10> kSixteen = {16, 16};
constexpr std::array<int8_t, 10> k12L6Rows = {4, 2, 2, 2, 2, 4};
constexpr std::array<int8_t, 10> k14L8Rows = {4, 2, 2, 2, 2, 2, 2, 4};
constexpr std::array<int8_t, 10> k16L6Rows = {4, 4, 2, 2, 4, 4};
constexpr std::array<int8_t, 10> k18L4Rows = {6, 4, 4, 6};

constexpr const char* kXor = "its outputs XOR two sums before the register, which no GAL16V8, "
                             "GAL20V8 or GAL22V10 macrocell can do";
constexpr const char* kTooMany = "it has more outputs than any GAL of the six has macrocells";

constexpr PalType Small(const char* name, int pins, int fuses, int columns,
              const std::array<int8_t, 20>& pairs, int firstPin, int outputs,
              const std::array<int8_t, 10>& rows, P polarity) {
    return {name, pins, fuses, columns, pairs, firstPin, outputs, rows,
            false, 0,  polarity, polarity == P::Complement, false, nullptr};
}

constexpr PalType Registered(const char* name, int pins, int fuses, const std::array<int8_t, 20>& pairs,
                   int firstPin, uint16_t registered, P polarity) {
    return {name, pins, fuses, pins == 20 ? 32 : 40, pairs, firstPin, 8, kEight,
            true, registered, polarity, false, false, nullptr};
}

constexpr PalType Refused(const char* name, int pins, int fuses, const char* why) {
    return {name, pins, fuses, 0, kNone, 0, 0, {}, false, 0, P::Low, false, false, why};
}

} // namespace

// One row per type. Small(name, pins, fuses, columns, column pairs, highest output pin,
// outputs, rows per output, polarity): outputs without enable terms or registers.
// Registered(name, pins, fuses, column pairs, highest output pin, registered outputs (bit k:
// output k), polarity): eight outputs of eight rows, a combinational one's first row its
// enable. Refused(name, pins, fuses, why no GAL holds it).
constexpr std::array<PalType, 42> kPalTypes = {
    Small("PAL10L8", 20, 320, 20, k10, 19, 8, kTwo, P::Low),
    Small("PAL12L6", 20, 384, 24, k12, 18, 6, k12L6Rows, P::Low),
    Small("PAL14L4", 20, 448, 28, k14, 17, 4, kFour, P::Low),
    Small("PAL16L2", 20, 512, 32, k16, 16, 2, kEight, P::Low),
    Small("PAL10H8", 20, 320, 20, k10, 19, 8, kTwo, P::High),
    Small("PAL12H6", 20, 384, 24, k12, 18, 6, k12L6Rows, P::High),
    Small("PAL14H4", 20, 448, 28, k14, 17, 4, kFour, P::High),
    Small("PAL16H2", 20, 512, 32, k16, 16, 2, kEight, P::High),
    Small("PAL10P8", 20, 328, 20, k10, 19, 8, kTwo, P::Programmable),
    Small("PAL12P6", 20, 390, 24, k12, 18, 6, k12L6Rows, P::Programmable),
    Small("PAL14P4", 20, 452, 28, k14, 17, 4, kFour, P::Programmable),
    Small("PAL16P2", 20, 514, 32, k16, 16, 2, kEight, P::Programmable),
    Small("PAL16C1", 20, 512, 32, k16, 16, 2, kSixteen, P::Complement),
    Registered("PAL16L8", 20, 2048, k16L8, 19, 0x00, P::Low),
    Registered("PAL16R4", 20, 2048, k16R, 19, 0x3C, P::Low),
    Registered("PAL16R6", 20, 2048, k16R, 19, 0x7E, P::Low),
    Registered("PAL16R8", 20, 2048, k16R, 19, 0xFF, P::Low),
    Registered("PAL16P8", 20, 2056, k16L8, 19, 0x00, P::Programmable),
    Registered("PAL16RP4", 20, 2056, k16R, 19, 0x3C, P::Programmable),
    Registered("PAL16RP6", 20, 2056, k16R, 19, 0x7E, P::Programmable),
    Registered("PAL16RP8", 20, 2056, k16R, 19, 0xFF, P::Programmable),
    Refused("PAL6L16", 24, 192, kTooMany),
    Refused("PAL8L14", 24, 224, kTooMany),
    Small("PAL12L10", 24, 480, 24, k12L10, 23, 10, kTwo, P::Low),
    Small("PAL12H10", 24, 480, 24, k12L10, 23, 10, kTwo, P::High),
    Small("PAL14L8", 24, 560, 28, k14L8, 22, 8, k14L8Rows, P::Low),
    Small("PAL14H8", 24, 560, 28, k14L8, 22, 8, k14L8Rows, P::High),
    Small("PAL16L6", 24, 640, 32, k16L6, 21, 6, k16L6Rows, P::Low),
    Small("PAL16H6", 24, 640, 32, k16L6, 21, 6, k16L6Rows, P::High),
    Small("PAL18L4", 24, 720, 36, k18L4, 20, 4, k18L4Rows, P::Low),
    Small("PAL18H4", 24, 720, 36, k18L4, 20, 4, k18L4Rows, P::High),
    Small("PAL20L2", 24, 640, 40, k20L2, 19, 2, kEight, P::Low),
    Small("PAL20C1", 24, 640, 40, k20L2, 19, 2, kSixteen, P::Complement),
    Registered("PAL20L8", 24, 2560, k20L8, 22, 0x00, P::Low),
    Registered("PAL20R4", 24, 2560, k20R, 22, 0x3C, P::Low),
    Registered("PAL20R6", 24, 2560, k20R, 22, 0x7E, P::Low),
    Registered("PAL20R8", 24, 2560, k20R, 22, 0xFF, P::Low),
    {"PAL20L10", 24, 1600, 40, k20L10, 23, 10, kFour, true, 0, P::Low, false, false, nullptr},
    Refused("PAL20X4", 24, 1600, kXor),
    Refused("PAL20X8", 24, 1600, kXor),
    Refused("PAL20X10", 24, 1600, kXor),
    {"PAL22V10", 24, 5828, 44, kNone, 23, 10, {}, false, 0, P::Programmable, false, true, nullptr},
};

// The rows and polarity fuses of each type add up to its fuse count.
constexpr bool CountsAddUp() {
    for (const PalType& t : kPalTypes) {
        if (t.refusal || t.sameAs22V10) continue;
        int rows = 0;
        for (int k = 0; k < (t.sharedRows ? 1 : t.outputs); ++k)
            rows += t.rows[static_cast<size_t>(k)];
        const int polarity = t.polarity == P::Programmable ? t.outputs : 0;
        if (rows * t.columns + polarity != t.fuses) return false;
    }
    return true;
}
static_assert(CountsAddUp());

// The reader refuses a dump without QF by the PAL counts it knows: they are exactly the
// table's.
constexpr bool ReaderKnowsTheCounts() {
    for (const PalType& t : kPalTypes)
        if (!IsPalDumpFuseCount(t.fuses)) return false;
    for (int count : kPalDumpFuseCounts) {
        bool found = false;
        for (const PalType& t : kPalTypes)
            found = found || t.fuses == count;
        if (!found) return false;
    }
    return true;
}
static_assert(ReaderKnowsTheCounts());

const PalType* FindPalType(std::string_view name) {
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.rfind("PAL", 0) != 0) upper = "PAL" + upper;
    for (const PalType& t : kPalTypes)
        if (upper == t.name) return &t;
    return nullptr;
}

std::string PalTypeNames() {
    std::string names;
    for (const PalType& t : kPalTypes)
        if (!t.refusal) names += (names.empty() ? "" : " ") + std::string(t.name);
    return names;
}

std::vector<const PalType*> PalTypesOfFuseCount(int count) {
    std::vector<const PalType*> types;
    for (const PalType& t : kPalTypes)
        if (t.fuses == count) types.push_back(&t);
    return types;
}

std::string PalTypesOfFuseCountListed(int count) {
    const std::vector<const PalType*> types = PalTypesOfFuseCount(count);
    std::string text;
    for (size_t i = 0; i < types.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == types.size() ? " or " : ", ") + types[i]->name;
    return text;
}

int PalOutputPin(const PalType& type, int k) {
    return type.firstPin - k;
}

int PalOePin(const PalType& type) {
    return type.pins == 20 ? 11 : 13;
}

int PalArrayFuses(const PalType& type) {
    if (type.sharedRows) return type.columns * type.rows[0];
    int rows = 0;
    for (int k = 0; k < type.outputs; ++k)
        rows += type.rows[static_cast<size_t>(k)];
    return rows * type.columns;
}

int PalFirstRow(const PalType& type, int k) {
    if (type.sharedRows) return 0;
    int row = 0;
    for (int i = 0; i < k; ++i)
        row += type.rows[static_cast<size_t>(i)];
    return row;
}

bool PalIsRegistered(const PalType& type, int k) {
    return (type.registered >> k & 1) != 0;
}

} // namespace logic
