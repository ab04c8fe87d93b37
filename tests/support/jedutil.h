// MAME's jedutil, the independent JEDEC reader the tests hold our files against (Debian's
// mame-tools): where it lies on PATH, "" when it is not installed (the test then skips).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

inline std::string FindJedutil() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/jedutil";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}
