// The JEDEC files of the suites (see the header).
#include "tests/support/real_jedec_files.h"

#include <algorithm>

#include "tests/support/shared_fixtures.h"

namespace real_jedec {

namespace fs = std::filesystem;

fs::path Folder() {
    return shared_fixtures::Folder() / "jedec" / "real";
}

const fs::path& OwnFolder() {
    static const fs::path folder =
        fs::path(MORVENIX_SOURCE_DIR) / "tests" / "fixtures" / "jedec" / "own";
    return folder;
}

std::string Own(const std::string& name) {
    return (OwnFolder() / name).string();
}

std::vector<fs::path> Files(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".jed") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

GALTYPE TypeOfName(const std::string& name) {
    struct Prefix {
        const char* prefix;
        GALTYPE type;
    };
    const Prefix prefixes[] = {{"gal16v8-", GAL16V8},     {"gal20v8-", GAL20V8},
                               {"gal22v10-", GAL22V10},   {"atf16v8b-", ATF16V8B},
                               {"atf22v10b-", ATF22V10B}, {"atf22v10c-", ATF22V10C}};
    for (const Prefix& p : prefixes)
        if (name.rfind(p.prefix, 0) == 0) return p.type;
    return UNKNOWN;
}

} // namespace real_jedec
