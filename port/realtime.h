// Real-time scheduling for the thread that drives the port, from power-up to power-down: on a
// busy machine an ordinary thread wakes from a sleep when the scheduler finds it a processor,
// milliseconds late, and stretches the programming pulse it was timing. Inside an operation the
// thread runs under SCHED_FIFO at a modest priority with its memory locked, and it returns to
// its own scheduling afterwards. The priority is asked of the kernel directly where the
// process may have it (root, CAP_SYS_NICE, an RLIMIT_RTPRIO from limits.conf) and otherwise of
// RealtimeKit on the system bus; where neither gives it the run is told once and goes on as an
// ordinary thread. RLIMIT_RTTIME bounds a runaway: a thread that computes past its soft limit
// without a single sleep is put back to ordinary scheduling, past the hard limit it is killed.
#pragma once

#include <cstdint>
#include <string>
#include <sys/resource.h>

// The calls the switch reaches the kernel and RealtimeKit through, one table like the port
// devices' kernel calls: tests put a fake in place, the program never changes it. The kernel's
// calls keep their form (-1 and errno); the RealtimeKit calls say why in `reason`.
struct SchedulingCalls {
    // The calling thread's policy (SCHED_RESET_ON_FORK included) and static priority.
    int (*getScheduler)(int* policy, int* priority);
    int (*setScheduler)(int policy, int priority);
    int (*getLimit)(int resource, rlimit* limit);
    int (*setLimit)(int resource, const rlimit* limit);
    int (*lockMemory)(int flags); // mlockall
    int (*unlockMemory)();        // munlockall
    // The highest priority RealtimeKit hands out and the largest hard RLIMIT_RTTIME (in
    // microseconds) it accepts of a client.
    bool (*realtimeKitLimits)(int* maxPriority, int64_t* rtTimeMaxMicros, std::string* reason);
    // Asks RealtimeKit to make the calling thread real-time (it gives SCHED_RR).
    bool (*realtimeKitMakeRealtime)(int priority, std::string* reason);
};

extern const SchedulingCalls kRealSchedulingCalls;
extern SchedulingCalls schedulingcalls;

namespace realtime {

// Above the ordinary threads and below the kernel's interrupt threads (50) and the audio
// servers' (up to 20 through RealtimeKit, whose own limit is 20).
constexpr int kPriority = 10;
// The runaway guard: an operation computes at most a few milliseconds between two sleeps.
constexpr rlim_t kRtTimeSoftMicros = 100000; // SIGXCPU: back to ordinary scheduling
constexpr rlim_t kRtTimeHardMicros = 200000; // SIGKILL; RealtimeKit refuses a larger one

enum class Way { None, Direct, RealtimeKit, AlreadyRealtime };

struct Got {
    Way way = Way::None;
    int policy = 0; // what the thread ran under in the operation
    int priority = 0;
    bool memoryLocked = false;
    std::string why; // for Way::None: what each attempt answered
};

// The program asks for real-time priority in its operations: on the real clock with a port to
// drive. Each call begins a run as far as telling is concerned.
void Want(bool want);
// Power-up and power-down of one operation (through the operation bracket).
void Enter();
void Leave();
// Makes the memory present again (inside a span only): a process forked since the span began
// (the guard) shares the program's pages until each is first written, which would fault then.
void Prefault();
// What the last operation got, and as a line for the user.
const Got& LastGot();
std::string Describe(const Got& got);
// True while the thread was put back to ordinary scheduling by the runaway guard.
bool Demoted();

// How the program tells the user what an operation got: once per run, at the first
// operation, and again whenever a later one gets something else. Without real-time priority
// a program says kFallbackText; Describe gives the details for a verbose run.
void SetNotice(void (*tell)(const Got& got));
extern const char* const kFallbackText;

} // namespace realtime
