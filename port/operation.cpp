// The operation bracket: a flag, the scheduling switch and a short list of work held back to
// the end. The list is kept on the heap and never destroyed, so a board destroyed during
// static destruction still finds it.
#include "port/operation.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "port/realtime.h"

namespace {

bool inProgress = false;

struct Held {
    void* key;
    void (*work)(void*);
};

std::vector<Held>& HeldWork() {
    static auto* held = new std::vector<Held>;
    return *held;
}

} // namespace

void BeginPortOperation() {
    if (inProgress) return;
    inProgress = true;
    realtime::Enter();
}

void EndPortOperation() {
    if (!inProgress) return;
    inProgress = false;
    realtime::Leave();
    // Work may queue more (it runs with the operation over, so that runs at once).
    std::vector<Held> due;
    due.swap(HeldWork());
    for (const Held& h : due)
        h.work(h.key);
}

bool PortOperationInProgress() {
    return inProgress;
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
