// Polled handling of Ctrl-C and SIGTERM: the signal handler sets a flag, PollInterrupt runs
// the program's hook outside the handler. The hook runs at most once, so the port calls it
// makes itself do not recurse into it.
#include "port/interrupt.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t pending = 0;
void (*interruptHook)() = nullptr;
bool running = false;
}  // namespace

void RequestInterrupt() { pending = 1; }

void SetInterruptHook(void (*hook)()) { interruptHook = hook; }

void PollInterrupt() {
    if (!pending || running || !interruptHook) return;
    running = true;
    interruptHook();
    running = false;
    pending = 0;
}
