// The list names a fuse by its JEDEC number and its place in the device's terms: an array
// fuse by its product term and input (the array's inputs are its shift-register rows), a UES
// fuse by its byte and bit; the configuration fuses by number alone.
#include "ui/verify_details.h"

#include <cstring>

#include "device/device.h"
#include "platform/win.h"

namespace {

constexpr int kListedFuses = 32;
constexpr int kUesFuses = 64;

enum Region { kArray, kUes, kConfiguration };

Region RegionOf(const GALINFO& info, int fuse) {
    if (fuse < info.rows * info.bits) return kArray;
    if (fuse >= info.uesfuse && fuse < info.uesfuse + kUesFuses) return kUes;
    return kConfiguration;
}

// Room for the heading, 32 lines of some 60 characters and the counts.
char details[4096];

void Append(const char* text) {
    std::strncat(details, text, sizeof details - std::strlen(details) - 1);
}

} // namespace

void OfferFuseDifferences(int type, const char* file, const char* chip, VerifyPattern pattern) {
    const GALINFO& info = galinfo[type];
    int counts[3] = {0, 0, 0};
    char line[96];
    details[0] = '\0';
    wsprintf(line, "Fuses that differ (file %s map vs chip):\n", info.name);
    Append(line);
    for (int fuse = 0; fuse < info.fuses; ++fuse) {
        if (file[fuse] == chip[fuse]) continue;
        const Region region = RegionOf(info, fuse);
        if (counts[0] + counts[1] + counts[2] < kListedFuses) {
            char where[48];
            if (region == kArray)
                wsprintf(where, "array product term %d, input %d", fuse / info.rows,
                         fuse % info.rows);
            else if (region == kUes)
                wsprintf(where, "UES byte %d, bit %d", (fuse - info.uesfuse) / 8,
                         (fuse - info.uesfuse) % 8);
            else
                std::strcpy(where, "configuration");
            wsprintf(line, "  fuse %d: %s: file %d, chip %d\n", fuse, where, file[fuse] ? 1 : 0,
                     chip[fuse] ? 1 : 0);
            Append(line);
        }
        ++counts[region];
    }
    const int total = counts[0] + counts[1] + counts[2];
    if (total > kListedFuses) {
        wsprintf(line, "  ... and %d more\n", total - kListedFuses);
        Append(line);
    }
    wsprintf(line, "%d fuses differ: array %d, UES %d, configuration %d", total, counts[0],
             counts[1], counts[2]);
    Append(line);
    if (pattern != kPatternNone) {
        char cause[512];
        ExplainVerifyPattern(pattern, cause, sizeof cause);
        Append("\nLikely cause: ");
        Append(cause);
    }
    SetMessageDetails(details);
}
