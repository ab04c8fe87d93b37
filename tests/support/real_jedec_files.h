// The JEDEC files the suites load, write back and program: the repository's own fixtures,
// and the real-world files from other projects, which are read from beside the clone (see
// shared_fixtures.h). The folders, their .jed files in name order, and the device type the
// first word of each name gives. The suites check the number of real files themselves, so
// that a missing file fails the suite that needs it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "device/device.h"

namespace real_jedec {

std::filesystem::path Folder();           // the real-world files
const std::filesystem::path& OwnFolder(); // tests/fixtures/jedec/own
std::vector<std::filesystem::path> Files(const std::filesystem::path& folder = Folder());
std::string Own(const std::string& name); // the path of one own fixture
GALTYPE TypeOfName(const std::string& name); // UNKNOWN when no type begins the name

} // namespace real_jedec
