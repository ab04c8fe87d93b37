// The private profile copy. Removal uses only unlink and rmdir on paths fixed at creation,
// so that the interrupt hook can call it.
#include "app/cli/private_profile.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/profile.h"

namespace cli {
namespace {

char directory[4096] = "";
char file[4200] = "";

} // namespace

bool UsePrivateProfile(bool copyUser) {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/morvenix-cli.XXXXXX";
    if (pattern.size() >= sizeof directory) return false;
    pattern.copy(directory, pattern.size());
    directory[pattern.size()] = '\0';
    if (!mkdtemp(directory)) {
        directory[0] = '\0';
        return false;
    }
    const std::string copy = std::string(directory) + "/win.ini";
    copy.copy(file, copy.size());
    file[copy.size()] = '\0';
    const std::string user = ProfilePath();
    std::error_code ec;
    if (copyUser && fs::is_regular_file(user, ec)) fs::copy_file(user, copy, ec);
    SetProfilePath(copy);
    return true;
}

void RemovePrivateProfile() {
    if (file[0]) unlink(file);
    if (directory[0]) rmdir(directory);
    file[0] = directory[0] = '\0';
}

} // namespace cli
