// The line is drawn with a carriage return and erased to its end, so a shorter text leaves
// nothing of a longer one; the clock is the steady one, since the emulated board's virtual
// clock says nothing of how long a person waits.
#include "app/cli/progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/progress.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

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
    std::fprintf(stderr, "\r%s\033[K", ProgressText(current, row, rows, seconds).c_str());
    std::fflush(stderr);
    drawn = true;
}

void UseProgressLine(bool wanted) {
    const char* term = std::getenv("TERM");
    const bool terminal = isatty(STDERR_FILENO) && !(term && std::strcmp(term, "dumb") == 0);
    SetProgressHook(wanted && terminal ? OnProgress : nullptr);
}

} // namespace cli
