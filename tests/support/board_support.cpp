// The board rig (see the header). The board is plugged in holding the bytes of the system's
// register shadows, as a real board sees whatever the port last held, so that the first write
// of a test makes only the edges that write really makes.
#include "tests/support/board_support.h"

#include <algorithm>
#include <cstddef>

#include "port/clock.h"
#include "port/io.h"
#include "programmer/signal.h"

namespace board_test {

namespace {

constexpr size_t kFuses = 10000;

// Where the 64 UES bits start in the chip's UES row.
size_t UesOffset(board::ChipType type) {
    return type == board::ChipType::ATF22V10B || type == board::ChipType::ATF22V10C ? 68 : 0;
}

// The first UES fuse: behind the array and the first 8 configuration fuses (16V8/20V8), or
// behind the array and all 20 configuration fuses (22V10).
size_t UesFuse(const board::ChipGeometry& g) {
    return static_cast<size_t>(g.arrayRows * g.arrayBits + (g.cfgBits == 82 ? 8 : 20));
}

} // namespace

board::ChipType ChipOf(int type) {
    return board::kChipTypes[static_cast<size_t>(type == 0 ? 0 : type - 1)];
}

BoardRig::BoardRig(board::ChipType type) : board_(type) {
    clockctl::UseVirtualClock(0);
    portio::DetachAllPorts();
    portio::ForgetPortFailures();
    board_.SetRegisters(port, control);
    board_.Attach(kRigBase);
    lptport[0] = kRigBase;
    lptport[1] = lptport[2] = 0;
    lpt = 0;
}

BoardRig::~BoardRig() {
    portio::DetachAllPorts();
}

std::vector<char> BoardRig::ChipFuses(const int16_t* cfgOrder) const {
    const board::ChipGeometry& g = board_.Geo();
    std::vector<char> fuses(kFuses, 0);
    for (int r = 0; r < g.arrayRows; ++r)
        for (int b = 0; b < g.arrayBits; ++b)
            fuses[static_cast<size_t>(r + b * g.arrayRows)] =
                static_cast<char>(board_.ArrayRow(r)[static_cast<size_t>(b)]);
    const std::vector<uint8_t> ues = UesBits();
    const size_t uesFuse = UesFuse(g);
    for (size_t i = 0; i < ues.size(); ++i)
        fuses[uesFuse + i] = static_cast<char>(ues[i]);
    if (cfgOrder)
        for (int i = 0; i < g.cfgBits; ++i)
            fuses[static_cast<size_t>(cfgOrder[i])] =
                static_cast<char>(board_.ConfigRow()[static_cast<size_t>(i)]);
    return fuses;
}

void BoardRig::PutFuses(const char* fuses, const int16_t* cfgOrder) {
    const board::ChipGeometry& g = board_.Geo();
    board::Chip chip = board_.GetChip();
    for (int r = 0; r < g.arrayRows; ++r)
        for (int b = 0; b < g.arrayBits; ++b)
            chip.array[static_cast<size_t>(r)][static_cast<size_t>(b)] =
                fuses[r + b * g.arrayRows] ? 1 : 0;
    // The UES row as the system writes it, fill bits included.
    const size_t uesFuse = UesFuse(g);
    const size_t offset = UesOffset(chip.type);
    const uint8_t fill = offset ? 1 : 0;
    std::fill(chip.ues.begin(), chip.ues.end(), fill);
    for (size_t i = 0; i < 64; ++i)
        chip.ues[offset + i] = fuses[uesFuse + i] ? 1 : 0;
    if (cfgOrder)
        for (int i = 0; i < g.cfgBits; ++i)
            chip.cfg[static_cast<size_t>(i)] = fuses[cfgOrder[i]] ? 1 : 0;
    board_.SetChip(chip);
}

std::vector<uint8_t> BoardRig::UesBits() const {
    const size_t offset = UesOffset(board_.Type());
    const board::Bits& row = board_.UesRow();
    return std::vector<uint8_t>(row.begin() + static_cast<std::ptrdiff_t>(offset),
                                row.begin() + static_cast<std::ptrdiff_t>(offset + 64));
}

std::string BoardRig::Problems() const {
    std::string text = board_.RulesText();
    for (const std::string& a : board_.Anomalies())
        text += "anomaly: " + a + "\n";
    return text;
}

void BoardEngineTest::TearDown() {
    rig_.reset();
    EngineTest::TearDown();
}

} // namespace board_test
