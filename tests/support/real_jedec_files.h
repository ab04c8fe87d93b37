// The real JEDEC files among the fixtures, for the suites that load, write back and program
// them: the folder, its .jed files in name order, and the device type the first word of each
// name gives. The suites check the number of files themselves, so that a missing file fails
// the suite that needs it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "device/device.h"

namespace real_jedec {

const std::filesystem::path& Folder();
std::vector<std::filesystem::path> Files();
GALTYPE TypeOfName(const std::string& name); // UNKNOWN when no type begins the name

} // namespace real_jedec
