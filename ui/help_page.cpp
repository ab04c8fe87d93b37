// The help page's place in an installation. A build tree keeps the page beside the program;
// an installation keeps programs and documents apart (PREFIX/bin, PREFIX/share/doc/morvenix).
// The page beside the program wins wherever it is, so a build tree never looks elsewhere;
// the folder's name alone decides whether the installed place applies.
#include "ui/help_page.h"

#include <cstring>
#include <string>

#include "platform/files.h"
#include "notice/project.h"

namespace {

bool Exists(const char* path) {
    const HFILE file = _lopen(path, OF_READ);
    if (file == HFILE_ERROR) return false;
    _lclose(file);
    return true;
}

// PREFIX/share/doc/morvenix/NAME for PREFIX/bin/NAME; empty for a page in any other folder.
std::string InstalledPlace(const std::string& beside) {
    const size_t slash = beside.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string folder = beside.substr(0, slash);
    const std::string bin = std::string("/") + kInstalledProgramFolder;
    if (folder.size() < bin.size() ||
        folder.compare(folder.size() - bin.size(), bin.size(), bin) != 0)
        return {};
    return folder.substr(0, folder.size() - bin.size()) + "/" + kInstalledHelpFolder +
           beside.substr(slash);
}

} // namespace

void PlaceInstalledHelpPage(char* path, int capacity) {
    if (Exists(path)) return;
    const std::string installed = InstalledPlace(path);
    // Missing in both places, an installed program names the installed place: that is where
    // the package puts the page, so that is where to look.
    if (!installed.empty() && installed.size() < static_cast<size_t>(capacity))
        std::strcpy(path, installed.c_str());
}
