// Configuration fuses are named by the logic layout, which knows where each architecture fuse
// of a type lies and which pin each output macrocell drives: XOR(n), AC1(n), PTD(n), SYN and
// AC0 on the GAL16V8, GAL20V8 and ATF16V8B, S0 and S1 of each macrocell on the 22V10 family. A
// macrocell is named by its pin, as the data sheets' logic diagrams number them.
#include "app/common/fuse_place.h"

#include "device/device.h"
#include "logic/layout.h"

namespace fusereport {
namespace {

std::string Olmc(const char* name, const logic::Layout& layout, int cell) {
    const std::string pin =
        std::to_string(logic::RowsOf(layout, cell, logic::Mode::Complex, true).pin);
    return std::string(name) + "(" + pin + ") (OLMC pin " + pin + ")";
}

std::string ConfigurationName(int type, int fuse) {
    logic::Layout l;
    if (!logic::LayoutOf(type, &l)) return "";
    if (l.v10) {
        const int k = fuse - l.s0Fuse;
        return Olmc(k % 2 ? "S1" : "S0", l, k / 2);
    }
    if (fuse >= l.xorFuse && fuse < l.xorFuse + l.cells) return Olmc("XOR", l, fuse - l.xorFuse);
    if (fuse >= l.ac1Fuse && fuse < l.ac1Fuse + l.cells) return Olmc("AC1", l, fuse - l.ac1Fuse);
    if (fuse >= l.ptdFuse && fuse < l.ptdFuse + l.termRows) {
        const std::string term = std::to_string(fuse - l.ptdFuse);
        return "PTD(" + term + ") (product term " + term + ")";
    }
    return fuse == l.synFuse ? "SYN" : "AC0";
}

} // namespace

const char* RegionName(FuseRegion region) {
    switch (region) {
    case FuseRegion::Array:
        return "array";
    case FuseRegion::UES:
        return "UES";
    case FuseRegion::Configuration:
        return "configuration";
    case FuseRegion::Outside:
        break;
    }
    return "outside the map";
}

FusePlace PlaceOfFuse(int type, int fuse) {
    const GALINFO& info = galinfo[type];
    if (fuse < 0 || fuse >= info.fuses) return {FuseRegion::Outside, ""};
    if (fuse < info.rows * info.bits)
        // Bit b of programmer row r is fuse r + b * rows: a row is one input line across all
        // product terms, a bit one product term.
        return {FuseRegion::Array, "product term " + std::to_string(fuse / info.rows) + ", input " +
                                       std::to_string(fuse % info.rows)};
    const int ues = fuse - info.uesfuse;
    if (ues >= 0 && ues < 8 * info.uesbytes)
        return {FuseRegion::UES,
                "byte " + std::to_string(ues / 8) + " bit " + std::to_string(ues % 8)};
    return {FuseRegion::Configuration, ConfigurationName(type, fuse)};
}

} // namespace fusereport
