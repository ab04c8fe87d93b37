// The window's Load JEDEC of a PAL's dump: a map whose fuse count is a PAL's and no GAL's is
// asked about (which PAL of that count is it?), converted for the selected type, proved and
// handed back as the GAL map; the window program installs this as Load JEDEC's converter.
#pragma once

#include <string_view>
#include <vector>

#include "jedec/jedec_file.h"
#include "platform/windef.h"

namespace paldump {

DumpResult AskAndConvert(HWND wnd, std::string_view text, int type, std::vector<char>* fuses);

} // namespace paldump
