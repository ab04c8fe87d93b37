// A chip's serial number in the map it is given: the UES fuses of the command's map value set
// to the number's bytes, and the value's text made anew from that map by the system's JEDEC
// writer, so that Write GAL writes the number and Verify GAL checks it like any fuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/session.h"

namespace cli {

// `map` with the UES bytes `bytes` in order (as "N UES" shows them), for its type.
MapValue MapWithSerial(const MapValue& map, const std::vector<uint8_t>& bytes);

// The UES bytes of a map as "N UES" shows them, from the type's UES fuses.
std::vector<uint8_t> UesBytesOfMap(int type, const char* fuses);

} // namespace cli
