// The guard process and the program's side of it. The page holds the control value last
// written and the one being written, since the program may die between the two; the guard
// powers down from the newer one. Everything after fork in the child is a plain system call:
// the program may have threads (the window's), and a lock one of them held would never be
// released in the child.
#include "port/guard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <new>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "port/kernel_calls.h"

struct GuardPage {
    std::atomic<uint8_t> written;
    std::atomic<uint8_t> pending;
    std::atomic<uint8_t> released; // the program closed the port: nothing left to guard
};

namespace {

bool guardEnabled = false;

// VPP must be off at least 2 ms before VCC goes; a little more leaves room for a clock that
// runs unevenly (a virtual machine's, say).
constexpr long kVppToVccNanos = 3000000;

bool Powered(uint8_t control) {
    return wiring::On(control, wiring::VPP) || wiring::On(control, wiring::VCC);
}

void CloseRange(unsigned from, unsigned to, unsigned limit) {
    if (from > to) return;
    if (close_range(from, to, 0) == 0) return;
    for (unsigned fd = from; fd <= to && fd < limit; fd++)
        close(static_cast<int>(fd));
}

// Closes every descriptor but the ones in `keep` (ascending, -1 for none): the guard must
// hold no chip-file lock, trace file or terminal of the program past its end.
void CloseAllBut(const int (&keep)[3], unsigned limit) {
    unsigned from = 0;
    for (int fd : keep) {
        if (fd < 0) continue;
        if (static_cast<unsigned>(fd) > from)
            CloseRange(from, static_cast<unsigned>(fd) - 1, limit);
        from = static_cast<unsigned>(fd) + 1;
    }
    CloseRange(from, ~0u, limit);
}

void GuardWrite(int fd, uint16_t base, uint8_t value, GuardWriter writer) {
    if (writer != nullptr) {
        writer(fd, value);
        return;
    }
    if (fd < 0) {
        kernelcalls.outb(value, static_cast<uint16_t>(base + 2));
        return;
    }
    while (kernelcalls.ioctl(fd, PPWCONTROL, &value) != 0 && errno == EINTR) {
    }
}

void SleepNanos(long nanos) {
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_nsec += nanos;
    until.tv_sec += until.tv_nsec / 1000000000;
    until.tv_nsec %= 1000000000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

[[noreturn]] void RunGuard(GuardPage* page, int fd, uint16_t base, GuardWriter writer,
                           int lifeline, int ready, unsigned limit) {
    // Out of the program's session and deaf to the terminal's signals: Ctrl-C or a closed
    // terminal reach the program, which powers down itself, and must not end its guard.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE})
        sigaction(signal, &action, nullptr);
    action.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setsid();
    prctl(PR_SET_NAME, "morvenix-guard", 0, 0, 0);
    int keep[3] = {fd, lifeline, ready};
    std::sort(keep, keep + 3);
    CloseAllBut(keep, limit);

    // Port permissions are inherited across fork since Linux 2.4 (seen on 6.1); asking again
    // costs nothing and holds on any kernel.
    // The answer is 0, or the errno value of what failed; an adapter's writer needs its
    // descriptor.
    const int failure = writer != nullptr             ? (fd >= 0 ? 0 : EBADF)
                        : fd >= 0 || kernelcalls.ioperm(base, 3, 1) == 0 ? 0
                                                                          : errno;
    while (write(ready, &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    close(ready);
    if (failure != 0) _exit(1);

    char byte;
    for (;;) {
        const ssize_t n = read(lifeline, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    if (page->released.load()) _exit(0);
    const uint8_t pending = page->pending.load();
    if (!Powered(pending) && !Powered(page->written.load())) _exit(0);
    // As power-down does it: VPP off first, VCC only after VPP has surely gone. The other
    // lines stay as they were, so an STB pulse in progress does not end.
    const uint8_t vppOff = wiring::WithOn(pending, wiring::VPP, false);
    GuardWrite(fd, base, vppOff, writer);
    SleepNanos(kVppToVccNanos);
    GuardWrite(fd, base, wiring::WithOn(vppOff, wiring::VCC, false), writer);
    _exit(0);
}

std::string Reason(const char* what, int error) {
    return std::string("Cannot start the guard that powers the board down if the program is "
                       "killed: ") +
           what + ": " + std::strerror(error) + ".";
}

} // namespace

void EnableGuard(bool enable) {
    guardEnabled = enable;
}

bool PortGuard::Start(int fd, uint16_t base, uint8_t control, std::string* error,
                      GuardWriter writer) {
    if (!guardEnabled || Running()) return true;
    void* memory =
        mmap(nullptr, sizeof(GuardPage), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        *error = Reason("no shared memory", errno);
        return false;
    }
    auto* page = new (memory) GuardPage{};
    page->written = control;
    page->pending = control;
    int lifeline[2];
    int ready[2];
    if (pipe2(lifeline, O_CLOEXEC) != 0) {
        *error = Reason("no pipe", errno);
        munmap(memory, sizeof(GuardPage));
        return false;
    }
    if (pipe2(ready, O_CLOEXEC) != 0) {
        *error = Reason("no pipe", errno);
        close(lifeline[0]);
        close(lifeline[1]);
        munmap(memory, sizeof(GuardPage));
        return false;
    }
    rlimit files{};
    const unsigned limit =
        getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536 ? files.rlim_cur : 65536;
    const pid_t pid = fork();
    if (pid == 0) RunGuard(page, fd, base, writer, lifeline[0], ready[1], limit);
    const int forkError = errno;
    close(lifeline[0]);
    close(ready[1]);
    int failure = 0;
    ssize_t got = -1;
    if (pid > 0) {
        while ((got = read(ready[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
        }
        // The end of the pipe: the guard has let go of everything but what it keeps.
        for (char more; got == sizeof failure;) {
            const ssize_t n = read(ready[0], &more, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
    }
    close(ready[0]);
    if (pid > 0 && got == sizeof failure && failure == 0) {
        page_ = page;
        pid_ = pid;
        lifeline_ = lifeline[1];
        return true;
    }
    close(lifeline[1]);
    if (pid > 0) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        // A guard that ended before it answered gives no reason of its own.
        *error = Reason("it cannot reach the port", got == sizeof failure ? failure : ECHILD);
    } else {
        *error = Reason("no new process", forkError);
    }
    munmap(memory, sizeof(GuardPage));
    return false;
}

void PortGuard::Writing(uint8_t control) {
    if (page_) page_->pending = control;
}

void PortGuard::Written(uint8_t control) {
    if (page_) page_->written = control;
}

void PortGuard::Stop() {
    if (!Running()) return;
    page_->released = 1;
    close(lifeline_);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    munmap(page_, sizeof(GuardPage));
    page_ = nullptr;
    pid_ = -1;
    lifeline_ = -1;
}
