// The guard process and the program's side of it. The page holds the control value last
// written and the one being written, since the program may die or stop between the two; the
// guard powers down from the newer one. An access and the guard's power-down exclude each other
// through one word of the page: the program marks each access, the guard takes the board only
// from an access that is not being made or from one that has lasted past every deadline, and
// the program learns of it at the next access or at the end of the one it was making.
// Everything after fork in the child is a plain system call: the program may have threads (the
// window's), and a lock one of them held would never be released in the child.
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
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "port/kernel_calls.h"
#include "port/power_rules.h"

// The states of the access word.
enum : uint8_t { kIdle, kAccessing, kTaken };

struct GuardPage {
    std::atomic<uint8_t> written;
    std::atomic<uint8_t> pending;
    std::atomic<uint8_t> released; // the program closed the port: nothing left to guard
    std::atomic<uint8_t> watch;    // the watchdog is on
    std::atomic<uint8_t> access;   // kIdle, kAccessing, or kTaken once the guard powered down
    std::atomic<uint64_t> lastAccessNanos; // CLOCK_MONOTONIC at the end of the last access
    std::atomic<uint64_t> allowedNanos;    // the wait announced since then
    std::atomic<uint8_t> noted;            // writes in notedWrites, for a board it cannot reach
    std::atomic<uint8_t> operating;        // inside a timing span: the guard looks on its own
    NotedWrite notedWrites[2];
    std::atomic<uint64_t> beatNanos;    // CLOCK_MONOTONIC when the guard last ran its loop
    std::atomic<uint64_t> poweredNanos; // when the program last powered the board up
};

namespace {

bool guardEnabled = false;

// While the board is powered the guard runs its loop at least this often, and the program
// takes a guard that has not for kStaleNanos for one that cannot act (stopped, say).
constexpr int kBeatMillis = 50;
constexpr uint64_t kStaleNanos = 500000000;

// A clock that runs unevenly (a virtual machine's) may make a sleep of the guard's end early
// by its own measure; the guard, which has time, waits this much more than the rule asks.
constexpr uint64_t kGuardExtraNanos = 1000000;
constexpr uint64_t kVppToVccNanos =
    uint64_t{powerrules::kVppOffBeforeVccOffMillis} * 1000000 + kGuardExtraNanos;

uint64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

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

void GuardWrite(GuardPage* page, const GuardReach& reach, uint16_t base, uint8_t value) {
    switch (reach.kind) {
    case GuardReach::PortIo:
        kernelcalls.outb(value, static_cast<uint16_t>(base + 2));
        break;
    case GuardReach::Writer:
        reach.writer(reach.fd, value);
        break;
    case GuardReach::Descriptor:
        while (kernelcalls.ioctl(reach.fd, PPWCONTROL, &value) != 0 && errno == EINTR) {
        }
        break;
    case GuardReach::Noted:
        if (page->noted < 2) {
            page->notedWrites[page->noted] = NotedWrite{value, Now()};
            page->noted = static_cast<uint8_t>(page->noted + 1);
        }
        break;
    case GuardReach::None:
        break;
    }
    page->written = value;
    page->pending = value;
}

void SleepNanos(uint64_t nanos) {
    const uint64_t deadline = Now() + nanos;
    const timespec until{static_cast<time_t>(deadline / 1000000000u),
                         static_cast<long>(deadline % 1000000000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// As power-down does it: VPP off first, VCC only after VPP has surely gone. The other lines
// stay as they were, so an STB pulse in progress does not end.
void PowerDown(GuardPage* page, const GuardReach& reach, uint16_t base, uint8_t from) {
    const uint8_t vppOff = wiring::WithOn(from, wiring::VPP, false);
    if (reach.kind == GuardReach::Writer && reach.powerDown != nullptr) {
        const uint8_t allOff = wiring::WithOn(vppOff, wiring::VCC, false);
        page->pending = vppOff;
        reach.powerDown(reach.fd, vppOff, allOff);
        page->written = allOff;
        page->pending = allOff;
        return;
    }
    GuardWrite(page, reach, base, vppOff);
    SleepNanos(kVppToVccNanos);
    GuardWrite(page, reach, base, wiring::WithOn(vppOff, wiring::VCC, false));
}

bool VppOn(const GuardPage* page) {
    return wiring::On(page->pending, wiring::VPP) || wiring::On(page->written, wiring::VPP);
}

// The watchdog: how many milliseconds the guard may sleep before it must look again (-1: until
// the program says something), having taken the board if VPP has been on past its deadline.
int Watch(GuardPage* page, const GuardReach& reach, uint16_t base) {
    constexpr int kOperatingLookMillis = 5;
    if (page->access == kTaken) return -1;
    // Inside a span nothing wakes the guard when the board is powered up, so it looks on its
    // own, and beats, even with no watchdog to run (on the virtual clock): a guard asleep under
    // a powered board would be taken for one that has ended.
    if (!page->watch || !VppOn(page)) return page->operating ? kOperatingLookMillis : -1;
    // The wait is read before the time of the access it belongs to, which the program stores
    // first: a wait of the access before is never paired with the time of the next.
    const uint64_t allowed = page->allowedNanos;
    const uint64_t deadline = page->lastAccessNanos + allowed + kWatchdogMarginNanos;
    const uint64_t now = Now();
    if (now < deadline) return static_cast<int>((deadline - now + 999999) / 1000000);
    page->access = kTaken;
    PowerDown(page, reach, base, page->pending);
    return -1;
}

[[noreturn]] void RunGuard(GuardPage* page, const GuardReach reach, uint16_t base, int lifeline,
                           int ready, unsigned limit) {
    // Out of the program's session and deaf to the terminal's and the service manager's
    // signals: Ctrl-C, Ctrl-Z, a closed terminal or SIGTERM to the whole group reach the
    // program, which powers down itself, and must not end its guard, which is there for what
    // comes after.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    for (int signal : {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU})
        sigaction(signal, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setsid();
    prctl(PR_SET_NAME, "morvenix-guard", 0, 0, 0);
    int keep[3] = {reach.kind == GuardReach::Descriptor || reach.kind == GuardReach::Writer
                       ? reach.fd
                       : -1,
                   lifeline, ready};
    std::sort(keep, keep + 3);
    CloseAllBut(keep, limit);

    // Port permissions are inherited across fork since Linux 2.4 (seen on 6.1); asking again
    // costs nothing and holds on any kernel.
    // The answer is 0, or the errno value of what failed; an adapter's writer needs its
    // descriptor.
    const int failure = reach.kind == GuardReach::Writer ? (reach.fd >= 0 ? 0 : EBADF)
                        : reach.kind != GuardReach::PortIo || kernelcalls.ioperm(base, 3, 1) == 0
                            ? 0
                            : errno;
    while (write(ready, &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    close(ready);
    if (failure != 0) _exit(1);

    // The program sends a byte whenever it switches VPP on, so that a guard sleeping without a
    // deadline starts to watch; the end of the socket is the end of the program.
    for (;;) {
        page->beatNanos = Now();
        int timeout = Watch(page, reach, base);
        if (Powered(page->pending) || Powered(page->written))
            timeout = timeout < 0 || timeout > kBeatMillis ? kBeatMillis : timeout;
        pollfd wait{lifeline, POLLIN, 0};
        const int got = poll(&wait, 1, timeout);
        if (got <= 0) continue;
        char bytes[16];
        const ssize_t n = read(lifeline, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
    if (page->released.load()) _exit(0);
    const uint8_t pending = page->pending.load();
    if (!Powered(pending) && !Powered(page->written.load())) _exit(0);
    PowerDown(page, reach, base, pending);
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

bool GuardEnabled() {
    return guardEnabled;
}

bool PortGuard::Start(const GuardReach& reach, uint16_t base, uint8_t control, bool watch,
                      std::string* error) {
    if (!guardEnabled || reach.kind == GuardReach::None || Running()) return true;
    void* memory =
        mmap(nullptr, sizeof(GuardPage), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        *error = Reason("no shared memory", errno);
        return false;
    }
    auto* page = new (memory) GuardPage{};
    page->written = control;
    page->pending = control;
    page->watch = watch ? 1 : 0;
    page->operating = operating_ ? 1 : 0;
    page->lastAccessNanos = Now();
    page->beatNanos = Now();
    int lifeline[2];
    int ready[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, lifeline) != 0) {
        *error = Reason("no socket", errno);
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
    if (pid == 0) RunGuard(page, reach, base, lifeline[0], ready[1], limit);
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

bool PortGuard::BeginAccess(int control) {
    if (!page_) return true;
    uint8_t idle = kIdle;
    if (!page_->access.compare_exchange_strong(idle, kAccessing)) return false;
    if (control >= 0) Writing(static_cast<uint8_t>(control));
    return true;
}

bool PortGuard::EndAccess(int control) {
    if (!page_) return true;
    if (control >= 0) {
        Written(static_cast<uint8_t>(control));
    } else {
        page_->lastAccessNanos = Now();
        page_->allowedNanos = 0;
    }
    uint8_t accessing = kAccessing;
    const bool ours = page_->access.compare_exchange_strong(accessing, kIdle);
    if (control < 0) DeadlineMoved(page_->lastAccessNanos);
    return ours;
}

void PortGuard::Writing(uint8_t control) {
    if (page_) page_->pending = control;
}

void PortGuard::Written(uint8_t control) {
    if (!page_) return;
    const bool vppWasOn = wiring::On(page_->written, wiring::VPP);
    const bool poweredUp = !Powered(page_->written) && Powered(control);
    // A guard asleep while nothing was powered has not beaten since: it is given its time.
    if (poweredUp) page_->poweredNanos = Now();
    page_->written = control;
    // The time before the wait: the guard reads them the other way round.
    page_->lastAccessNanos = Now();
    page_->allowedNanos = 0;
    // Inside a timing span the guard looks on its own; a wake-up there would cost the pulse.
    if (((!vppWasOn && wiring::On(control, wiring::VPP)) || poweredUp) && !page_->operating) {
        send(lifeline_, "v", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        guardWakes_ = page_->lastAccessNanos;
    }
    DeadlineMoved(page_->lastAccessNanos);
}

// The guard sleeps until the deadline it last saw; one that comes sooner (a wait announced long
// and ended early, as an adapter's wait for its pins) must wake it, or a stop right after would
// go unseen until the old deadline.
void PortGuard::DeadlineMoved(uint64_t deadline) {
    constexpr uint64_t kSlackNanos = 1000000;
    // Inside a timing span the guard looks every few milliseconds without being woken.
    if (deadline + kSlackNanos < guardWakes_ && !page_->operating) {
        send(lifeline_, "d", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        guardWakes_ = deadline;
    }
    guardWakes_ = std::max(guardWakes_, deadline);
}

void PortGuard::AnnounceWait(uint64_t micros) {
    if (!page_) return;
    // The wait counts from now, so that a hold made of several waits without an access between
    // them (board-test's countdown) is allowed each of them in turn, while a program stopped
    // inside any of them is still caught at its end. The time first: the guard reads the wait
    // first, and a newer time with the older wait only puts the deadline later.
    const uint64_t now = Now();
    page_->lastAccessNanos = now;
    page_->allowedNanos = micros * 1000u;
    DeadlineMoved(now + micros * 1000u);
}

void PortGuard::Operating(bool on) {
    operating_ = on;
    if (!page_) return;
    page_->operating = on ? 1 : 0;
    if (on) send(lifeline_, "o", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool PortGuard::Alive() {
    if (!Running()) return true;
    pollfd end{lifeline_, POLLIN, 0};
    // A signal caught in the call (the program's own timers, say) says nothing of the guard.
    int got;
    while ((got = poll(&end, 1, 0)) < 0 && errno == EINTR) {
    }
    if (got != 0) return false;
    // A guard that exists but does not run (stopped by SIGSTOP) could not act either.
    if (!Powered(page_->written) && !Powered(page_->pending)) return true;
    const uint64_t since = std::max(page_->beatNanos.load(), page_->poweredNanos.load());
    return Now() < since + kStaleNanos;
}

int PortGuard::TakeNoted(NotedWrite out[2]) {
    if (!page_) return 0;
    const int count = page_->noted;
    std::copy(page_->notedWrites, page_->notedWrites + count, out);
    page_->noted = 0;
    return count;
}

void PortGuard::Rearm() {
    if (!Running()) return;
    if (!Alive()) return Stop();
    page_->noted = 0;
    page_->lastAccessNanos = Now();
    page_->allowedNanos = 0;
    page_->access = kIdle;
}

void PortGuard::Stop() {
    if (!Running()) return;
    page_->released = 1;
    close(lifeline_);
    // A guard stopped by someone would never see the end of the socket.
    kill(pid_, SIGCONT);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    munmap(page_, sizeof(GuardPage));
    page_ = nullptr;
    pid_ = -1;
    lifeline_ = -1;
}
