// The configuration bits follow the device table's layout. On the GAL16V8, GAL20V8 and
// ATF16V8B the configuration fuses are XOR(n) right after the array, then (after the UES)
// AC1(n), PTD(n) for every product term, SYN and AC0; on the 22V10 family S0 and S1 of each
// output macrocell in turn. An output macrocell is named by its pin, counted down from the
// first one, as the data sheets' logic diagrams number them.
#include "app/cli/fuse_place.h"

#include "device/device.h"

namespace cli {
namespace {

// The pin of the first output macrocell (the one whose product terms come first), by GALTYPE.
constexpr int kFirstOutputPin[7] = {0, 19, 22, 23, 19, 23, 23};
constexpr int kOutputs16V8 = 8;

std::string Olmc(const char* name, int type, int index) {
    const std::string pin = std::to_string(kFirstOutputPin[type] - index);
    return std::string(name) + "(" + pin + ") (OLMC pin " + pin + ")";
}

std::string ConfigurationName(int type, int fuse) {
    const GALINFO& info = galinfo[type];
    const int arrayEnd = info.rows * info.bits;
    if (Is22V10Family(type)) {
        const int k = fuse - arrayEnd;
        return Olmc(k % 2 ? "S1" : "S0", type, k / 2);
    }
    if (fuse < arrayEnd + kOutputs16V8) return Olmc("XOR", type, fuse - arrayEnd);
    const int afterUES = fuse - (info.uesfuse + 8 * info.uesbytes);
    const int terms = info.bits; // one PTD fuse per product term
    if (afterUES < kOutputs16V8) return Olmc("AC1", type, afterUES);
    if (afterUES < kOutputs16V8 + terms)
        return "PTD(" + std::to_string(afterUES - kOutputs16V8) + ") (product term " +
               std::to_string(afterUES - kOutputs16V8) + ")";
    return afterUES == kOutputs16V8 + terms ? "SYN" : "AC0";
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

} // namespace cli
