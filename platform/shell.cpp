// The program's path and the desktop's opener. ShellExecute goes to the responder or the
// view when there is one; otherwise it starts xdg-open on the file without a shell, so no
// character of a file name is ever interpreted, and does not wait for it.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine_internal.h"
#include "platform/shell.h"

extern char** environ;

namespace {

std::string modulePath;
std::vector<pid_t> openers; // started, not yet reaped

// The result of a started opener; anything from 33 up means success.
constexpr HINSTANCE kStarted = 42;
constexpr HINSTANCE kFileNotFound = 2;
constexpr HINSTANCE kCannotStart = 31;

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

HINSTANCE ShellExecute(HWND, const char* operation, const char* file, const char*, const char*,
                       int) {
    const std::string op = operation ? operation : "open";
    const std::string name = file ? file : "";
    engine::detail::Engine& e = engine::detail::State();
    if (e.shellResponder) return static_cast<HINSTANCE>(e.shellResponder(op, name));
    if (e.view) return static_cast<HINSTANCE>(e.view->ShellOpen(name));
    struct stat st;
    if (name.empty() || stat(name.c_str(), &st) != 0) return kFileNotFound;
    char program[] = "xdg-open";
    std::string argument = name;
    char* argv[] = {program, argument.data(), nullptr};
    // Openers started earlier are reaped here, without waiting for any that still runs.
    std::erase_if(openers, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return kCannotStart;
    openers.push_back(pid);
    return kStarted;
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
