// A chip's serial number in the map it is given: the UES fuses of the command's map set to the
// number's bytes, and the editor's text made anew from that map by the system's JEDEC writer
// and typed in, so that Write GAL writes the number and Verify GAL checks it like any fuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windef.h"

namespace cli {

// `mapText` is the text Load JEDEC put into the editor, read for the selected type; `bytes`
// are the UES bytes in order (as "N UES" shows them).
void TypeMapWithSerial(HWND dlg, const std::string& mapText, const std::vector<uint8_t>& bytes);

// The UES bytes of a map as "N UES" shows them, from the type's UES fuses.
std::vector<uint8_t> UesBytesOfMap(int type, const char* fuses);

} // namespace cli
