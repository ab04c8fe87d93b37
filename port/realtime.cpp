// The scheduling switch around an operation. Entering asks for SCHED_FIFO directly, then of
// RealtimeKit, after lowering RLIMIT_RTTIME (RealtimeKit refuses a client without one), locks
// the memory and touches the stack the operation will use; leaving puts back the policy and
// priority found on entering and unlocks. SCHED_RESET_ON_FORK keeps a child (the guard process)
// from inheriting the priority; an unprivileged thread cannot clear that flag again, so the
// old policy is put back with it where it must.
#include "port/realtime.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mman.h>

SchedulingCalls schedulingcalls = kRealSchedulingCalls;

namespace realtime {

const char* const kFallbackText = "pulses may stretch on a busy machine: no real-time priority";

namespace {

// Every page mapped is made present and locked before the first access, and every page mapped
// later as it is mapped, so that no access or wait of the span takes a page fault. A process
// that may not lock that much locks what is resident and each page as it is first touched
// (MCL_ONFAULT); one that may not lock at all goes on unlocked.
constexpr int kLockFlags = MCL_CURRENT | MCL_FUTURE;
constexpr int kLockOnFaultFlags = MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT;
// The deepest an operation's calls reach, with room; touched before the first access so that
// no stack page is first faulted inside a wait.
constexpr size_t kStackPrefaultBytes = 128 * 1024;

bool wanted = false;
bool entered = false;
bool lockedWhole = false; // every page made present (not MCL_ONFAULT)
int policyBefore = SCHED_OTHER;
int priorityBefore = 0;
Got last;
bool told = false;
Got toldGot;
bool realtimeKitAbsent = false; // no bus or no service: not asked again in this run
std::string realtimeKitAbsentWhy;
volatile std::sig_atomic_t demoted = 0;
void (*notice)(const Got& got) = nullptr;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Puts the runaway thread back to ordinary scheduling; the kernel sends SIGXCPU at the soft
// RLIMIT_RTTIME. Setting a policy is a single system call, safe in a handler.
void OnRunaway(int) {
    schedulingcalls.setScheduler(SCHED_OTHER | SCHED_RESET_ON_FORK, 0);
    demoted = 1;
}

void InstallRunawayGuard() {
    static bool installed = false;
    if (installed) return;
    struct sigaction old {};
    if (sigaction(SIGXCPU, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = OnRunaway;
    sigemptyset(&action.sa_mask);
    installed = sigaction(SIGXCPU, &action, nullptr) == 0;
}

// Lowers RLIMIT_RTTIME to the guard's limits, or keeps a lower one already set.
bool BoundRunaway(rlim_t hardMax, std::string* why) {
    rlimit now{};
    if (schedulingcalls.getLimit(RLIMIT_RTTIME, &now) != 0) {
        *why = "RLIMIT_RTTIME: " + ErrnoText(errno);
        return false;
    }
    rlimit bound{};
    bound.rlim_max = std::min(now.rlim_max, hardMax);
    bound.rlim_cur = std::min({now.rlim_cur, kRtTimeSoftMicros, bound.rlim_max});
    if (bound.rlim_cur == now.rlim_cur && bound.rlim_max == now.rlim_max) return true;
    if (schedulingcalls.setLimit(RLIMIT_RTTIME, &bound) == 0) return true;
    *why = "RLIMIT_RTTIME: " + ErrnoText(errno);
    return false;
}

// Root, CAP_SYS_NICE or an RLIMIT_RTPRIO of at least kPriority; a smaller RLIMIT_RTPRIO is
// taken as it is.
bool RaiseDirectly(std::string* why) {
    if (!BoundRunaway(kRtTimeHardMicros, why)) return false;
    if (schedulingcalls.setScheduler(SCHED_FIFO | SCHED_RESET_ON_FORK, kPriority) == 0) return true;
    const int error = errno;
    rlimit rtprio{};
    if (error == EPERM && schedulingcalls.getLimit(RLIMIT_RTPRIO, &rtprio) == 0 &&
        rtprio.rlim_cur > 0 && rtprio.rlim_cur < static_cast<rlim_t>(kPriority) &&
        schedulingcalls.setScheduler(SCHED_FIFO | SCHED_RESET_ON_FORK,
                                     static_cast<int>(rtprio.rlim_cur)) == 0)
        return true;
    *why = ErrnoText(error);
    return false;
}

bool AskRealtimeKit(std::string* why) {
    if (realtimeKitAbsent) {
        *why = realtimeKitAbsentWhy;
        return false;
    }
    int maxPriority = 0;
    int64_t rtTimeMax = 0;
    if (!schedulingcalls.realtimeKitLimits(&maxPriority, &rtTimeMax, why)) {
        realtimeKitAbsent = true;
        realtimeKitAbsentWhy = *why;
        return false;
    }
    if (maxPriority < 1) {
        *why = "it hands out no real-time priority";
        return false;
    }
    const rlim_t hard = rtTimeMax > 0 ? std::min(kRtTimeHardMicros, static_cast<rlim_t>(rtTimeMax))
                                      : kRtTimeHardMicros;
    if (!BoundRunaway(hard, why)) return false;
    return schedulingcalls.realtimeKitMakeRealtime(std::min(kPriority, maxPriority), why);
}

[[gnu::noinline]] void PrefaultStack() {
    volatile char pages[kStackPrefaultBytes];
    for (size_t i = 0; i < sizeof pages; i += 4096)
        pages[i] = 0;
}

bool SameGot(const Got& a, const Got& b) {
    return a.way == b.way && a.policy == b.policy && a.priority == b.priority &&
           a.memoryLocked == b.memoryLocked;
}

void Tell(const Got& got) {
    if (told && SameGot(got, toldGot)) return;
    told = true;
    toldGot = got;
    if (notice) notice(got);
}

const char* PolicyName(int policy) {
    switch (policy & ~SCHED_RESET_ON_FORK) {
    case SCHED_FIFO:
        return "SCHED_FIFO";
    case SCHED_RR:
        return "SCHED_RR";
    case SCHED_BATCH:
        return "SCHED_BATCH";
    case SCHED_IDLE:
        return "SCHED_IDLE";
    default:
        return "SCHED_OTHER";
    }
}

} // namespace

void Want(bool want) {
    wanted = want;
    told = false;
    realtimeKitAbsent = false;
}

void Enter() {
    if (!wanted || entered) return;
    entered = true;
    demoted = 0;
    Got got;
    if (schedulingcalls.getScheduler(&policyBefore, &priorityBefore) != 0) {
        policyBefore = SCHED_OTHER;
        priorityBefore = 0;
    }
    const int policy = policyBefore & ~SCHED_RESET_ON_FORK;
    std::string direct, kit;
    if (policy == SCHED_FIFO || policy == SCHED_RR)
        got.way = Way::AlreadyRealtime;
    else if (RaiseDirectly(&direct))
        got.way = Way::Direct;
    else if (AskRealtimeKit(&kit))
        got.way = Way::RealtimeKit;
    else
        got.why = "sched_setscheduler: " + direct + "; RealtimeKit: " + kit;
    if (got.way != Way::None) InstallRunawayGuard();
    if (schedulingcalls.getScheduler(&got.policy, &got.priority) != 0) {
        got.policy = policyBefore;
        got.priority = priorityBefore;
    }
    lockedWhole = schedulingcalls.lockMemory(kLockFlags) == 0;
    got.memoryLocked = lockedWhole || schedulingcalls.lockMemory(kLockOnFaultFlags) == 0;
    PrefaultStack();
    last = got;
    Tell(got);
}

void Leave() {
    if (!entered) return;
    entered = false;
    if (last.way == Way::Direct || last.way == Way::RealtimeKit) {
        if (schedulingcalls.setScheduler(policyBefore, priorityBefore) != 0)
            schedulingcalls.setScheduler(policyBefore | SCHED_RESET_ON_FORK, priorityBefore);
    }
    if (last.memoryLocked) schedulingcalls.unlockMemory();
    if (demoted) {
        Got withdrawn = last;
        withdrawn.way = Way::None;
        withdrawn.why = "the operation ran " + std::to_string(kRtTimeSoftMicros / 1000) +
                        " ms without a pause, and its real-time priority was withdrawn";
        Tell(withdrawn);
    }
}

void Prefault() {
    if (!entered) return;
    // Locking again makes every page present and writable anew, which gives the program its
    // own copy of each page it shares with the new child.
    if (lockedWhole) schedulingcalls.lockMemory(kLockFlags);
    PrefaultStack();
}

const Got& LastGot() {
    return last;
}

bool Demoted() {
    return demoted != 0;
}

std::string Describe(const Got& got) {
    std::string line = "scheduling: ";
    const std::string policy =
        std::string(PolicyName(got.policy)) + " priority " + std::to_string(got.priority);
    switch (got.way) {
    case Way::Direct:
        line += policy + ", set directly";
        break;
    case Way::RealtimeKit:
        line += policy + ", through RealtimeKit";
        break;
    case Way::AlreadyRealtime:
        line += policy + ", as the program was started";
        break;
    case Way::None:
        line += std::string("ordinary (") + got.why + ")";
        break;
    }
    line += got.memoryLocked ? "; memory locked" : "; memory not locked, the stack prefaulted";
    return line;
}

void SetNotice(void (*tell)(const Got& got)) {
    notice = tell;
}

} // namespace realtime
