// The fuse maps of the chips. Array fuse f is bit f / rows of array row f % rows (the JEDEC
// number runs along a product term across the inputs). Behind the array come the 16V8/20V8
// chips' configuration and UES fuses interleaved, the 22V10 chips' 20 configuration fuses and
// then the UES; the configuration row shifts them in the order of the segments below.
#include "board/fuse_cells.h"

#include <array>

namespace board {

namespace {

// A run of consecutive fuses, counted from the first fuse behind the array, that is shifted
// as consecutive bits of the configuration row.
struct Segment {
    int first;
    int count;
};

// 16V8 and 20V8 (offsets from 2048 on the 16V8, 2560 on the 20V8). A/B versions and the
// ATF16V8B: XOR 0-3, AC0, AC1 0-3, PTD 0-63, AC1 4-7, SYN, XOR 4-7. The first versions:
// PTD 0-31, XOR 0-3, AC0, AC1 0-7, SYN, XOR 4-7, PTD 32-63.
constexpr std::array<Segment, 7> kConfig16V8AB = {
    {{0, 4}, {145, 1}, {72, 4}, {80, 64}, {76, 4}, {144, 1}, {4, 4}}};
constexpr std::array<Segment, 7> kConfig16V8 = {
    {{80, 32}, {0, 4}, {145, 1}, {72, 8}, {144, 1}, {4, 4}, {112, 32}}};
// The UES is the 64 fuses at offsets 8 to 71.
constexpr int kUes16V8 = 8;

// 22V10: S0/S1 of the ten output cells, each pair shifted higher fuse first; UES behind them.
constexpr int kConfig22V10Bits = 20;

int ArrayFuses(const ChipGeometry& g) {
    return g.arrayRows * g.arrayBits;
}

// Where the 64 UES bits sit in the UES row: the ATF22V10 chips take 68 fill bits before them.
int UesOffset(ChipType type) {
    return type == ChipType::ATF22V10B || type == ChipType::ATF22V10C ? 68 : 0;
}

bool FirstVersionOrder(const Chip& chip) {
    if (chip.type != ChipType::GAL16V8 && chip.type != ChipType::GAL20V8) return false;
    const uint8_t id = SignatureBytes(chip).at(2);
    return id == 0x00 || id == 0x20;
}

} // namespace

int FuseCount(ChipType type) {
    return ArrayFuses(Geometry(type)) + 64 + Geometry(type).cfgBits;
}

std::optional<Cell> CellOfFuse(const Chip& chip, int fuse) {
    const ChipType type = chip.type;
    const ChipGeometry& g = Geometry(type);
    if (fuse < 0 || fuse >= FuseCount(type)) return std::nullopt;
    if (fuse < ArrayFuses(g)) return Cell{Region::Array, fuse % g.arrayRows, fuse / g.arrayRows};
    const int behind = fuse - ArrayFuses(g);
    if (IsSerial(g)) {
        if (behind < kConfig22V10Bits) return Cell{Region::Config, 0, behind ^ 1};
        return Cell{Region::Ues, 0, UesOffset(type) + behind - kConfig22V10Bits};
    }
    if (behind >= kUes16V8 && behind < kUes16V8 + 64)
        return Cell{Region::Ues, 0, UesOffset(type) + behind - kUes16V8};
    int bit = 0;
    for (const Segment& s : FirstVersionOrder(chip) ? kConfig16V8 : kConfig16V8AB) {
        if (behind >= s.first && behind < s.first + s.count)
            return Cell{Region::Config, 0, bit + behind - s.first};
        bit += s.count;
    }
    return std::nullopt;
}

} // namespace board
