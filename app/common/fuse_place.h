// Where a JEDEC fuse lies on a device, for a person reading a failed verify: the array's
// product term and input, the UES byte and bit, or the configuration bit by the data sheets'
// name. The geometry (rows, UES, configuration fuses) comes from the device table; what is
// added here is only what that table does not hold: the names of the configuration bits and
// the pins of the output macrocells they belong to.
#pragma once

#include <string>

namespace fusereport {

enum class FuseRegion { Array, UES, Configuration, Outside };

struct FusePlace {
    FuseRegion region;
    std::string where; // "array product term 12, input 5", "UES byte 3 bit 1", "SYN"
};

FusePlace PlaceOfFuse(int type, int fuse);

const char* RegionName(FuseRegion region); // "array", "UES", "configuration"

} // namespace fusereport
