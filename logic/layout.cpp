// The pinout facts of the three families: macrocell pins, the 22V10's uneven term counts and
// the column pairs of each mode, all from the devices' logic diagrams. Everything else in a
// layout is derived from the device table's geometry and region starts.
#include "logic/layout.h"

#include <array>

#include "device/device.h"

namespace logic {

namespace {

// The pin read by each column pair, pair 0 first. In registered mode the pairs of pins 1 and
// 11 (16V8) go to the outer macrocells, and the 20V8 moves its pins 23 and 14 there.
constexpr std::array<int, 16> kPairs16Simple = {2, 1,  3, 19, 4, 18, 5, 17,
                                                6, 14, 7, 13, 8, 12, 9, 11};
constexpr std::array<int, 16> kPairs16Complex = {2, 1,  3, 18, 4, 17, 5, 16,
                                                 6, 15, 7, 14, 8, 13, 9, 11};
constexpr std::array<int, 16> kPairs16Registered = {2, 19, 3, 18, 4, 17, 5, 16,
                                                    6, 15, 7, 14, 8, 13, 9, 12};
constexpr std::array<int, 20> kPairs20Simple = {2, 1,  3, 23, 4, 22, 5,  21, 6,  20,
                                                7, 17, 8, 16, 9, 15, 10, 14, 11, 13};
constexpr std::array<int, 20> kPairs20Complex = {2, 1,  3, 23, 4, 21, 5,  20, 6,  19,
                                                 7, 18, 8, 17, 9, 16, 10, 14, 11, 13};
constexpr std::array<int, 20> kPairs20Registered = {2, 23, 3, 22, 4, 21, 5,  20, 6,  19,
                                                    7, 18, 8, 17, 9, 16, 10, 15, 11, 14};
constexpr std::array<int, 22> kPairs22 = {1,  23, 2,  22, 3,  21, 4,  20, 5,  19, 6,
                                          18, 7,  17, 8,  16, 9,  15, 10, 14, 11, 13};

// 22V10 OR terms of macrocells 0 (pin 23) to 9 (pin 14); each has one enable row before them.
constexpr std::array<int, 10> kTerms22 = {8, 10, 12, 14, 16, 16, 14, 12, 10, 8};

constexpr int kRowsPerCellV8 = 8;

// Macrocell 0 drives the highest-numbered pin below the supply.
int FirstCellPin(const Layout& layout) {
    return layout.v10 || layout.pins == 20 ? layout.pins - 1 : layout.pins - 2;
}

} // namespace

const char* ModeName(Mode mode) {
    switch (mode) {
    case Mode::Simple:
        return "simple";
    case Mode::Complex:
        return "complex";
    case Mode::Registered:
        break;
    }
    return "registered";
}

bool LayoutOf(int type, Layout* layout) {
    if (!Is16V8Family(type) && !Is22V10Family(type)) return false;
    const GALINFO& info = galinfo[type];
    Layout l;
    l.type = type;
    l.v10 = Is22V10Family(type);
    l.pins = info.pins;
    // The programmer's rows are the array's columns: one programmer row is one column taken
    // across every product term, so its bits are the product-term rows.
    l.columns = info.rows;
    l.termRows = info.bits;
    const int arrayFuses = info.rows * info.bits;
    if (l.v10) {
        l.cells = static_cast<int>(kTerms22.size());
        l.s0Fuse = arrayFuses;
        l.arRow = 0;
        l.spRow = l.termRows - 1;
    } else {
        l.cells = l.termRows / kRowsPerCellV8;
        l.xorFuse = arrayFuses;
        l.ac1Fuse = info.uesfuse + 8 * info.uesbytes;
        l.ptdFuse = l.ac1Fuse + l.cells;
        l.synFuse = l.ptdFuse + l.termRows;
        l.ac0Fuse = l.synFuse + 1;
        l.oePin = l.pins == 20 ? 11 : 13;
    }
    l.groundPin = l.pins / 2;
    l.supplyPin = l.pins;
    *layout = l;
    return true;
}

CellRows RowsOf(const Layout& layout, int n, Mode mode, bool ac1) {
    if (layout.v10) {
        int oe = 1;
        for (int i = 0; i < n; ++i)
            oe += kTerms22[i] + 1;
        return {FirstCellPin(layout) - n, oe, oe + 1, kTerms22[n]};
    }
    const int first = n * kRowsPerCellV8;
    const int pin = FirstCellPin(layout) - n;
    const bool ownEnable = mode == Mode::Complex || (mode == Mode::Registered && ac1);
    if (ownEnable) return {pin, first, first + 1, kRowsPerCellV8 - 1};
    return {pin, -1, first, kRowsPerCellV8};
}

std::span<const int> ColumnPins(const Layout& layout, Mode mode) {
    if (layout.v10) return kPairs22;
    const bool p20 = layout.pins == 20;
    switch (mode) {
    case Mode::Simple:
        return p20 ? std::span<const int>(kPairs16Simple) : kPairs20Simple;
    case Mode::Complex:
        return p20 ? std::span<const int>(kPairs16Complex) : kPairs20Complex;
    case Mode::Registered:
        break;
    }
    return p20 ? std::span<const int>(kPairs16Registered) : kPairs20Registered;
}

int ColumnOfPin(const Layout& layout, Mode mode, int pin) {
    const std::span<const int> pairs = ColumnPins(layout, mode);
    for (size_t k = 0; k < pairs.size(); ++k)
        if (pairs[k] == pin) return static_cast<int>(2 * k);
    return -1;
}

int CellOfPin(const Layout& layout, int pin) {
    const int n = FirstCellPin(layout) - pin;
    return n >= 0 && n < layout.cells ? n : -1;
}

} // namespace logic
