// The desktop's opener. ShellExecute goes to the responder or the view when there is one;
// otherwise it starts xdg-open on the file without a shell, so no character of a file name is
// ever interpreted, and does not wait for it.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine_internal.h"
#include "platform/shell.h"

extern char** environ;

namespace {

std::vector<pid_t> openers; // started, not yet reaped

// The result of a started opener; anything from 33 up means success.
constexpr HINSTANCE kStarted = 42;
constexpr HINSTANCE kFileNotFound = 2;
constexpr HINSTANCE kCannotStart = 31;

} // namespace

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
