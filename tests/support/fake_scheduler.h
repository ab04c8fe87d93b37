// A stand-in for the kernel's scheduler and for RealtimeKit under the scheduling switch: it
// takes the place of the scheduling-call table while it lives and keeps the calling thread's
// policy, priority, RLIMIT_RTTIME, RLIMIT_RTPRIO and memory lock as plain fields, with the
// kernel's and RealtimeKit's rules for who may raise them, so that a test sees the switch and
// its return without the privilege to raise a priority itself.
//
//   FakeScheduler fake;  fake.privileged = false; fake.realtimeKit = true;
//   ... realtime::Enter() ...  fake.policy, fake.priority, fake.locked, fake.log
#pragma once

#include <sched.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/realtime.h"

struct FakeScheduler {
    FakeScheduler();  // installs itself in schedulingcalls
    ~FakeScheduler(); // puts the previous table back

    // The thread.
    int policy = SCHED_OTHER;
    int priority = 0;
    bool locked = false;
    rlimit rtTime{RLIM_INFINITY, RLIM_INFINITY};
    rlimit rtPrio{0, 0};
    // What it may do: root or CAP_SYS_NICE, locking its memory.
    bool privileged = true;
    bool mayLock = true;
    bool mayLockAll = true; // false: only MCL_ONFAULT (an RLIMIT_MEMLOCK below the mapped size)
    // RealtimeKit: on the bus at all, and its limits. Like the daemon it refuses a client
    // whose hard RLIMIT_RTTIME is unlimited or above rtTimeMax, or a priority above its own.
    bool realtimeKit = false;
    int kitMaxPriority = 20;
    int64_t kitRtTimeMax = 200000;

    // Every call, in order: "set SCHED_FIFO|RESET 10", "rttime 100000 200000", "lock",
    // "unlock", "kit limits", "kit 10".
    std::vector<std::string> log;
    std::string Log() const; // joined by ", "

  private:
    SchedulingCalls saved_;
};

// The policy without SCHED_RESET_ON_FORK.
inline int BasePolicy(int policy) {
    return policy & ~SCHED_RESET_ON_FORK;
}
