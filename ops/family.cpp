// The table of the families' operations: one row each for the 16V8/20V8 family (every row on
// the row lines, P/V held over a whole write) and the 22V10 family (rows addressed serially
// behind their data, P/V raised for each pulse). The device table's family column indexes it.
#include "ops/family.h"

#include <iterator>

namespace {

// clang-format off
constexpr FamilyOps kFamilies[] = {
    // family       erasebit  writearray  readarray  burnsecurity       writepes
    {kNoFamily,    false,    nullptr,    nullptr,   nullptr,           nullptr},
    {kFamily16V8,  true,     Write16V8,  Read16V8,  BurnSecurity16V8,  WritePES16V8},
    {kFamily22V10, false,    Write22V10, Read22V10, BurnSecurity22V10, WritePES22V10},
};
// clang-format on

constexpr bool IndexedByFamily() {
    for (int i = 0; i < static_cast<int>(std::size(kFamilies)); ++i)
        if (kFamilies[i].family != i) return false;
    return true;
}
static_assert(IndexedByFamily());
static_assert(std::size(kFamilies) == kFamily22V10 + 1);

} // namespace

const FamilyOps* FamilyOpsOf(int type) {
    if (type < 0 || type >= static_cast<int>(std::size(galinfo))) return nullptr;
    const FamilyOps& row = kFamilies[galinfo[type].family];
    return row.writearray != nullptr ? &row : nullptr;
}
