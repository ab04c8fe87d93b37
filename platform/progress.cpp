// The progress reports go to the one hook a window installed, or nowhere. An operation runs
// from its first report (at power-up) to EndProgress (at power-down); a cancel lasts from the
// request to the next operation's first report.
#include "platform/progress.h"

#include "port/io.h"

namespace {
ProgressHook progressHook = nullptr;
bool running = false;
bool cancelled = false;
unsigned cancels = 0;
CancelNoteProc cancelNote = nullptr;
void (*cancelPowerDown)() = nullptr;
// Where the operation was when it was cancelled: the reports made while it runs through
// after that move nothing.
const char* lastOperation = nullptr;
int lastRow = 0, lastRows = 0;
} // namespace

void ShowProgress(const char* operation, int row, int rows) {
    if (!running) cancelled = false;
    running = true;
    if (!cancelled) {
        lastOperation = operation;
        lastRow = row;
        lastRows = rows;
    }
    if (progressHook) progressHook(operation, row, rows);
}

void EndProgress() {
    running = false;
    if (progressHook) progressHook(nullptr, 0, 0);
}

void CancelOperation() {
    if (!running || cancelled) return;
    if (cancelPowerDown)
        cancelPowerDown();
    else
        portio::PowerDownForStop(); // VPP off, VCC off after it, the port's operation stopped
    cancelled = true;
    ++cancels;
}

unsigned CancelsSoFar() {
    return cancels;
}

void SetCancelPowerDown(void (*powerDown)()) {
    cancelPowerDown = powerDown;
}

bool OperationCancelled() {
    return cancelled;
}

void SetCancelNote(CancelNoteProc proc) {
    cancelNote = proc;
}

void CancelledNote(char* out, int capacity) {
    if (capacity <= 0) return;
    out[0] = '\0';
    if (cancelNote && lastOperation) cancelNote(lastOperation, lastRow, lastRows, out, capacity);
}

void SetProgressHook(ProgressHook hook) {
    progressHook = hook;
}

ProgressHook CurrentProgressHook() {
    return progressHook;
}
