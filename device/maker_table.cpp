// The maker table. The codes are the manufacturer bytes the GALs' data sheets give for the
// signature. The Atmel rows are letters of the name their signature spells from its highest
// byte down: 'V' of "ATF16V8B" and '1' of "ATF22V10B" and "ATF22V10C"; '3' has always been
// taken as Atmel too.
#include "device/maker.h"

// Columns:
//   id
//   codes      pes[3] values that name the maker
//   name       the signature editor's text
//   shortname  the programming-parameter dialog's text
//   coded      the signature carries a maker code and a supply bit; the Atmel parts' spells
//              the type's name instead
// clang-format off
constexpr MAKER makers[4] = {
    // id       codes               name               shortname   coded
    {kST,       {0x20},             "ST Microsystems", "ST",       true},
    {kNational, {0x8F},             "National",        "National", true},
    {kLattice,  {0xA1},             "Lattice",         "Lattice",  true},
    {kAtmel,    {0x56, 0x31, 0x33}, "Atmel",           "Atmel",    false},
};
// clang-format on

namespace {

constexpr bool IndexedById() {
    for (int i = 0; i < 4; ++i)
        if (makers[i].id != i) return false;
    return true;
}
static_assert(IndexedById());

} // namespace

const MAKER* MakerOfCode(uint8_t code) {
    if (code == 0) return nullptr; // the filler of the codes column names no maker
    for (const MAKER& m : makers)
        for (uint8_t c : m.codes)
            if (c == code) return &m;
    return nullptr;
}
