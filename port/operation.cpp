// The operation bracket and the command around it: two flags, a nesting count, the timing
// span's switches (the recording files held, the real-time scheduling) and a short list of work
// held back to the operation's end. The list is kept on the heap and never destroyed, so a
// board destroyed during static destruction still finds it.
#include "port/operation.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "port/io.h"
#include "port/realtime.h"
#include "port/trace_file.h"

namespace {

bool inProgress = false;
int commandDepth = 0;
bool spanOpen = false;

struct Held {
    void* key;
    void (*work)(void*);
};

std::vector<Held>& HeldWork() {
    static auto* held = new std::vector<Held>;
    return *held;
}

// Writes are held and the guards told before the scheduling changes, so that nothing of the
// span is written by the port's thread nor wakes another process, and let go after it returns,
// so that the files are written at ordinary priority.
void OpenSpan() {
    if (spanOpen) return;
    spanOpen = true;
    tracefile::HoldWrites(true);
    portio::TimingSpan(true);
    realtime::Enter();
}

void CloseSpan() {
    if (!spanOpen) return;
    spanOpen = false;
    realtime::Leave();
    portio::TimingSpan(false);
    tracefile::HoldWrites(false);
}

} // namespace

void BeginPortOperation() {
    if (inProgress) return;
    inProgress = true;
    OpenSpan();
}

void EndPortOperation() {
    if (!inProgress) return;
    inProgress = false;
    if (commandDepth == 0) CloseSpan();
    // Work may queue more (it runs with the operation over, so that runs at once).
    std::vector<Held> due;
    due.swap(HeldWork());
    for (const Held& h : due)
        h.work(h.key);
}

bool PortOperationInProgress() {
    return inProgress;
}

void BeginPortCommand() {
    ++commandDepth;
}

void EndPortCommand() {
    if (commandDepth == 0) return;
    if (--commandDepth == 0 && !inProgress) CloseSpan();
}

void PortAccessStarts() {
    if (commandDepth > 0 && !spanOpen) OpenSpan();
}

void PortWaitsForUser() {
    if (!inProgress) CloseSpan();
}

bool PortTimingSpanOpen() {
    return spanOpen;
}

void AfterPortOperation(void* key, void (*work)(void* key)) {
    if (!inProgress) {
        work(key);
        return;
    }
    std::vector<Held>& held = HeldWork();
    if (std::none_of(held.begin(), held.end(), [key](const Held& h) { return h.key == key; }))
        held.push_back({key, work});
}

void ForgetAfterPortOperation(void* key) {
    std::erase_if(HeldWork(), [key](const Held& h) { return h.key == key; });
}
