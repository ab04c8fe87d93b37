// What morvenix-cli checks in an IN.jed before it loads it. A person sees the text in the
// editor and would notice a picture, a cut text or a map for another device; a script does
// not, and Load JEDEC takes any file. So a file is refused when Load would hand the editor
// nothing usable: a directory, no JEDEC text, a text cut at the buffer's end, no fuse field,
// or a fuse count (QF) that is not the selected type's. Everything else is left to the
// system's own reader, which has the last word.
#pragma once

#include <string>

namespace cli {

// "" when `path` may be loaded for device type `type`; otherwise one sentence that names the
// file and says what to check.
std::string CheckInputFile(const std::string& path, int type);

} // namespace cli
