// Counting goes over the type's fuse numbers 0 .. fuses - 1, which its three regions cover.
#include "app/common/map_report.h"

#include "app/common/fuse_place.h"
#include "device/device.h"

namespace fusereport {
namespace {

constexpr FuseRegion kRegions[] = {FuseRegion::Array, FuseRegion::UES, FuseRegion::Configuration};

std::string CountLine(const int (&count)[3]) {
    std::string line;
    for (int r = 0; r < 3; ++r)
        line +=
            std::string(r ? ", " : "") + RegionName(kRegions[r]) + " " + std::to_string(count[r]);
    return line;
}

int RegionIndex(FuseRegion region) {
    return region == FuseRegion::Array ? 0 : region == FuseRegion::UES ? 1 : 2;
}

} // namespace

const char kSecuredChip[] =
    "the chip reads as secured: every fuse 0, as a chip whose security fuse is set reads; "
    "its fuse map cannot be read back: erase it to use it again";

bool LooksSecured(int type, const char* map) {
    for (int f = 0; f < galinfo[type].fuses; ++f)
        if (map[f]) return false;
    return galinfo[type].fuses > 0;
}

std::vector<std::string> DifferenceReport(int type, const int16_t* differing, int differences,
                                          const char* file, const char* chip, int limit,
                                          const std::string& fileName,
                                          const std::string& chipName) {
    std::vector<std::string> lines;
    int count[3] = {0, 0, 0}, total = 0;
    for (int k = 0; k < differences; ++k) {
        const int f = differing[k];
        const FusePlace place = PlaceOfFuse(type, f);
        ++count[RegionIndex(place.region)];
        if (++total <= limit)
            lines.push_back("  fuse " + std::to_string(f) + ": " + RegionName(place.region) + " " +
                            place.where + ": " + fileName + " " + (file[f] ? "1" : "0") + ", " +
                            chipName + " " + (chip[f] ? "1" : "0"));
    }
    if (total > limit) lines.push_back("  ... and " + std::to_string(total - limit) + " more");
    lines.push_back("  " + std::to_string(total) +
                    (total == 1 ? " fuse differs: " : " fuses differ: ") + CountLine(count));
    return lines;
}

std::vector<int16_t> DifferingFuses(int type, const char* a, const char* b) {
    std::vector<int16_t> differing;
    for (int f = 0; f < galinfo[type].fuses; ++f)
        if ((a[f] != 0) != (b[f] != 0)) differing.push_back(static_cast<int16_t>(f));
    return differing;
}

bool SameFuseLayout(int a, int b) {
    const GALINFO &x = galinfo[a], &y = galinfo[b];
    return x.fuses == y.fuses && x.rows == y.rows && x.bits == y.bits && x.uesfuse == y.uesfuse &&
           x.cfg == y.cfg;
}

std::string ProgrammedFuses(int type, const char* map) {
    int count[3] = {0, 0, 0}, total = 0;
    for (int f = 0; f < galinfo[type].fuses; ++f)
        if (!map[f]) {
            ++count[RegionIndex(PlaceOfFuse(type, f).region)];
            ++total;
        }
    return total ? CountLine(count) : "";
}

} // namespace fusereport
