// The line is drawn with a carriage return and erased to its end, so a shorter text leaves
// nothing of a longer one; the clock is the steady one, since the emulated board's virtual
// clock says nothing of how long a person waits. The report comes while the board is powered,
// VPP on in a write: a terminal that does not take output at once (Ctrl-S, a slow ssh link)
// must not hold the operation up, so the line goes through a descriptor of its own on the
// terminal that never waits, and a line the terminal cannot take now is not drawn.
#include "app/cli/progress_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/progress.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

int terminal = -1;       // the terminal of standard error, opened not to wait; -1: no line
bool drawn = false;      // a progress line stands on the terminal
std::string current;     // the operation it shows
Clock::time_point began; // when that operation began

} // namespace

std::string ProgressText(const std::string& operation, int row, int rows, double seconds) {
    char time[32];
    std::snprintf(time, sizeof time, "  %.1f s", seconds);
    if (rows <= 0) return operation + time;
    return operation + ": row " + std::to_string(row) + " of " + std::to_string(rows) + " (" +
           std::to_string(row * 100 / rows) + "%)" + time;
}

void ClearProgressLine() {
    if (!drawn) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn = false;
}

void OnProgress(const char* operation, int row, int rows) {
    if (!operation) {
        ClearProgressLine();
        current.clear();
        return;
    }
    if (current != operation || (row == 0 && rows == 0)) {
        current = operation;
        began = Clock::now();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    const std::string line = "\r" + ProgressText(current, row, rows, seconds) + "\033[K";
    // One write: all of it, part of it (the clear mends that) or, when the terminal would make
    // it wait, nothing.
    if (write(terminal, line.data(), line.size()) > 0) drawn = true;
}

void UseProgressLine(bool wanted) {
    const char* term = std::getenv("TERM");
    const char* name = isatty(STDERR_FILENO) ? ttyname(STDERR_FILENO) : nullptr;
    if (wanted && name && !(term && std::strcmp(term, "dumb") == 0))
        terminal = open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    SetProgressHook(terminal >= 0 ? OnProgress : nullptr);
}

} // namespace cli
