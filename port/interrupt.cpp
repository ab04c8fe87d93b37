// Polled handling of Ctrl-C, SIGTERM and the stop signals: the signal handler sets a flag,
// PollInterrupt runs the program's hook, or the power-down before a stop, outside the
// handler. The hook runs at most once, so the port calls it makes itself do not recurse into it.
#include "port/interrupt.h"

#include <cerrno>
#include <csignal>

#include "port/io.h"

namespace {
volatile std::sig_atomic_t pending = 0;
volatile std::sig_atomic_t stopPending = 0; // the stop signal to take once the board is down
void (*interruptHook)() = nullptr;
bool running = false;
bool foundPowered = true; // until an interrupt shows otherwise, say the stronger thing

// Takes the stop signal's own action (the program stops until SIGCONT), then handles it again.
// Safe in a signal handler, where the signal is blocked until the handler returns.
void StopNow(int signal) {
    const int saved = errno;
    struct sigaction deflt {}, ours {};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    sigaction(signal, &deflt, &ours);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    raise(signal);
    sigprocmask(SIG_UNBLOCK, &just, nullptr);
    sigaction(signal, &ours, nullptr);
    errno = saved;
}

void OnStopSignal(int signal) {
    if (!portio::AnyPortPowered())
        StopNow(signal);
    else
        stopPending = signal;
}
}  // namespace

void RequestInterrupt() { pending = 1; }

void SetInterruptHook(void (*hook)()) { interruptHook = hook; }

void PollInterrupt() {
    if (stopPending) {
        const int signal = stopPending;
        stopPending = 0;
        portio::PowerDownForStop();
        StopNow(signal);
    }
    if (!pending || running || !interruptHook) return;
    running = true;
    foundPowered = portio::AnyPortPowered();
    interruptHook();
    running = false;
    pending = 0;
}

const char* BoardAfterInterrupt() {
    return foundPowered ? "the board is powered down" : "the board is at rest (powered down)";
}

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, as for Ctrl-C: a wait for input sees EINTR and polls.
    for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU})
        sigaction(signal, &action, nullptr);
}
