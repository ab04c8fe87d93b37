// Names and blank signatures of the board's chip types. A blank signature is what a new
// chip of the type answers with: the Lattice parts carry their identifier byte and maker
// code, the Atmel parts carry their type name as ASCII, highest byte first.
#include "board/chip_types.h"

namespace board {

namespace {

constexpr std::array<const char*, 6> kNames = {"GAL16V8",  "GAL20V8",   "GAL22V10",
                                               "ATF16V8B", "ATF22V10B", "ATF22V10C"};

constexpr bool GeometryIndexedByType() {
    for (size_t i = 0; i < kGeometry.size(); ++i)
        if (static_cast<size_t>(kGeometry[i].type) != i) return false;
    return true;
}
static_assert(GeometryIndexedByType());
static_assert(kGeometry[0].pesBytes * 8 <= kGeometry[0].pesBits);
static_assert(kGeometry[2].pesBytes * 8 <= kGeometry[2].pesBits);

constexpr uint8_t kLattice = 0xA1;

} // namespace

const char* ChipTypeName(ChipType type) {
    return kNames[static_cast<size_t>(type)];
}

std::optional<ChipType> ParseChipType(std::string_view name) {
    for (ChipType type : kChipTypes)
        if (name == ChipTypeName(type)) return type;
    return std::nullopt;
}

std::string_view ChipTypeNameList() {
    return "GAL16V8, GAL20V8, GAL22V10, ATF16V8B, ATF22V10B, ATF22V10C";
}

const ChipGeometry& Geometry(ChipType type) {
    return kGeometry[static_cast<size_t>(type)];
}

std::vector<uint8_t> BlankSignature(ChipType type) {
    std::vector<uint8_t> pes(static_cast<size_t>(Geometry(type).pesBytes), 0);
    // pes[1] low nibble: the programming algorithm. 2 on the 16V8/20V8 GALs and 0 on the
    // GAL22V10 both call for 16.50 V and 10 ms pulses.
    switch (type) {
    case ChipType::GAL16V8:
        pes[1] = 0x02;
        pes[2] = 0x1A;
        pes[3] = kLattice;
        break;
    case ChipType::GAL20V8:
        pes[1] = 0x02;
        pes[2] = 0x20;
        pes[3] = kLattice;
        break;
    case ChipType::GAL22V10:
        pes[1] = 0x00;
        pes[2] = 0x48;
        pes[3] = kLattice;
        break;
    case ChipType::ATF16V8B:
        // Read from pes[7] down: "TF16V8B".
        pes[7] = 'T';
        pes[6] = 'F';
        pes[5] = '1';
        pes[4] = '6';
        pes[3] = 'V';
        pes[2] = '8';
        pes[1] = 'B';
        break;
    case ChipType::ATF22V10B:
    case ChipType::ATF22V10C:
        // Read from pes[9] down: "ATF22V10B" or "ATF22V10C".
        pes[9] = 'A';
        pes[8] = 'T';
        pes[7] = 'F';
        pes[6] = '2';
        pes[5] = '2';
        pes[4] = 'V';
        pes[3] = '1';
        pes[2] = '0';
        pes[1] = type == ChipType::ATF22V10B ? 'B' : 'C';
        break;
    }
    return pes;
}

} // namespace board
