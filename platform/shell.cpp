// The program's path, from /proc unless a test has set it. The desktop's opener,
// which goes through the dialog engine's responders, is shell_open.cpp's, so that a program
// that only asks for its path links none of the engine.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/engine_internal.h"
#include "platform/shell.h"

namespace {

std::string modulePath;

} // namespace

int GetModuleFileName(HINSTANCE, char* out, int capacity) {
    std::string path = modulePath;
    if (path.empty()) {
        char buffer[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) path.assign(buffer, static_cast<size_t>(n));
    }
    if (!out || capacity <= 0) return 0;
    const int n = std::min<int>(static_cast<int>(path.size()), capacity - 1);
    std::memcpy(out, path.data(), static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

namespace engine {
void SetModuleFileName(const std::string& path) {
    modulePath = path;
}
namespace detail {
void ResetShell() {
    modulePath.clear();
}
} // namespace detail
} // namespace engine
