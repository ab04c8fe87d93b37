// The other projects' files beside the clone (see the header).
#include "tests/support/shared_fixtures.h"

#include <cstdlib>

namespace shared_fixtures {

namespace fs = std::filesystem;

fs::path Folder() {
    const char* chosen = std::getenv("MORVENIX_SHARED_FIXTURES");
    return fs::path(chosen && *chosen ? chosen : MORVENIX_SHARED_FIXTURES);
}

std::string Missing(const std::string& part) {
    const fs::path folder = Folder() / part;
    std::error_code error;
    if (fs::is_directory(folder, error)) return "";
    return "other projects' fixtures not found: no folder " + folder.string() +
           " (set MORVENIX_SHARED_FIXTURES to where they are)";
}

} // namespace shared_fixtures
