// Preloaded into QEMU (LD_PRELOAD), this takes the opening of the device file named by
// MORVENIX_VMBOARD_PORT and the ioctls on that descriptor, and serves them from the emulated
// board; every other call goes on to the C library. The file must exist, since QEMU checks it
// before opening; the descriptor is a real one on that file, so whatever else QEMU does with
// it (fcntl, close) stays harmless.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

#include "vm/host_board.h"

namespace {

std::atomic<int> portFd{-1};
std::mutex boardLock; // QEMU's vCPU and main threads may both reach the port

template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool IsPortPath(const char* path) {
    const char* port = std::getenv("MORVENIX_VMBOARD_PORT");
    return port && path && std::strcmp(path, port) == 0;
}

// Starts the board the first time QEMU opens the port; an error stops QEMU at once, since a
// run without its board would only fail later and less clearly.
int Opened(int fd) {
    if (fd < 0) return fd;
    std::lock_guard<std::mutex> hold(boardLock);
    if (!hostboard::Started()) {
        std::string error;
        if (!hostboard::Start(hostboard::SettingsFromEnvironment(), &error)) {
            std::fprintf(stderr, "vmboard: %s\n", error.c_str());
            std::_Exit(1);
        }
    }
    portFd = fd;
    return fd;
}

mode_t ModeArgument(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

// Every open goes through the C library's openat: open(path) is openat(AT_FDCWD, path).
int OpenAt(int dir, const char* path, int flags, mode_t mode) {
    using OpenAtFn = int (*)(int, const char*, int, ...);
    static const OpenAtFn next = Next<OpenAtFn>("openat");
    const int fd = next(dir, path, flags, mode);
    return IsPortPath(path) ? Opened(fd) : fd;
}

} // namespace

extern "C" {

int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAt(dir, path, flags, mode);
}

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeArgument(flags, args);
    va_end(args);
    return OpenAt(AT_FDCWD, path, flags, mode);
}

// On a 64-bit system the 64 names are the same calls; QEMU may use either.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
int openat64(int dir, const char* path, int flags, ...) __attribute__((alias("openat")));

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (fd >= 0 && fd == portFd) {
        std::lock_guard<std::mutex> hold(boardLock);
        const int result = hostboard::Serve(request, argument);
        if (result == 0) return 0;
        errno = result;
        return -1;
    }
    using IoctlFn = int (*)(int, unsigned long, void*);
    static const IoctlFn next = Next<IoctlFn>("ioctl");
    return next(fd, request, argument);
}

int close(int fd) {
    if (fd >= 0 && fd == portFd) {
        std::lock_guard<std::mutex> hold(boardLock);
        hostboard::Stop();
        portFd = -1;
    }
    using CloseFn = int (*)(int);
    static const CloseFn next = Next<CloseFn>("close");
    return next(fd);
}

} // extern "C"

// QEMU may exit without closing the port: the last step's records are written all the same.
__attribute__((destructor)) static void EndRun() {
    std::lock_guard<std::mutex> hold(boardLock);
    hostboard::Stop();
}
