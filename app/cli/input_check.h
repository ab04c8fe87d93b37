// What morvenix-cli checks in an IN.jed before it loads it. A person sees the text in the
// editor and would notice a picture, a cut text or a map for another device; a script does
// not, and Load JEDEC takes any file. So a file is refused when Load would hand the editor
// nothing usable: something that is not a regular file (a FIFO or a device would never end),
// no JEDEC text, a text cut at the buffer's end, no fuse field, or a fuse count (QF) that is
// not the selected type's. Everything else is left to the system's own reader.
#pragma once

#include <cstddef>
#include <string>

#include "device/globals.h"

namespace cli {

// The most bytes of an input worth reading: what Load JEDEC takes, and one more to tell that
// there is more.
inline constexpr std::size_t kInputReadLimit = kGalBufferSize + 1;

// "" when `path` names a regular file; otherwise one sentence that names it and says what to
// check. Nothing is opened, so a FIFO or a device is never waited on.
std::string RefuseNonRegularFile(const std::string& path);

// Reads an open input (a file, or standard input) up to kInputReadLimit bytes; false with a
// sentence naming `name` in *error when a read fails.
bool ReadInput(int fd, const std::string& name, std::string* bytes, std::string* error);

// "" when `bytes` (read by ReadInput from the input called `name`) may be loaded for device
// type `type`; otherwise one sentence that names the input and says what to check.
std::string CheckInputBytes(const std::string& name, const std::string& bytes, int type);

// All three for a path.
std::string CheckInputFile(const std::string& path, int type);

} // namespace cli
