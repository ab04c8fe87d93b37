// The fake scheduler's calls: one instance at a time, reached through a pointer, as the table
// holds plain functions.
#include "tests/support/fake_scheduler.h"

#include <cerrno>
#include <sys/mman.h>

namespace {

FakeScheduler* fake = nullptr;

std::string PolicyText(int policy) {
    const int base = BasePolicy(policy);
    std::string text = base == SCHED_FIFO ? "SCHED_FIFO"
                       : base == SCHED_RR ? "SCHED_RR"
                                          : "SCHED_OTHER";
    return (policy & SCHED_RESET_ON_FORK) ? text + "|RESET" : text;
}

int GetScheduler(int* policy, int* priority) {
    *policy = fake->policy;
    *priority = fake->priority;
    return 0;
}

// The kernel's rule for a thread without CAP_SYS_NICE: a real-time policy up to RLIMIT_RTPRIO,
// any lowering, and SCHED_RESET_ON_FORK never cleared once set.
int SetScheduler(int policy, int priority) {
    fake->log.push_back("set " + PolicyText(policy) + " " + std::to_string(priority));
    const bool realtime = BasePolicy(policy) == SCHED_FIFO || BasePolicy(policy) == SCHED_RR;
    const bool clearsReset =
        (fake->policy & SCHED_RESET_ON_FORK) && !(policy & SCHED_RESET_ON_FORK);
    const bool raises = realtime && static_cast<rlim_t>(priority) > fake->rtPrio.rlim_cur &&
                        priority > fake->priority;
    if (!fake->privileged && (raises || clearsReset)) {
        errno = EPERM;
        return -1;
    }
    fake->policy = policy;
    fake->priority = priority;
    return 0;
}

rlimit* Limit(int resource) {
    if (resource == RLIMIT_RTTIME) return &fake->rtTime;
    if (resource == RLIMIT_RTPRIO) return &fake->rtPrio;
    return nullptr;
}

int GetLimit(int resource, rlimit* limit) {
    rlimit* held = Limit(resource);
    if (!held) {
        errno = EINVAL;
        return -1;
    }
    *limit = *held;
    return 0;
}

int SetLimit(int resource, const rlimit* limit) {
    rlimit* held = Limit(resource);
    fake->log.push_back((resource == RLIMIT_RTTIME ? "rttime " : "rtprio ") +
                        std::to_string(limit->rlim_cur) + " " + std::to_string(limit->rlim_max));
    if (!held || limit->rlim_cur > limit->rlim_max ||
        (!fake->privileged && limit->rlim_max > held->rlim_max)) {
        errno = held ? EPERM : EINVAL;
        return -1;
    }
    *held = *limit;
    return 0;
}

int LockMemory(int flags) {
    fake->log.push_back((flags & MCL_ONFAULT) ? "lock on fault" : "lock");
    if (!fake->mayLock || (!(flags & MCL_ONFAULT) && !fake->mayLockAll)) {
        errno = ENOMEM;
        return -1;
    }
    fake->locked = true;
    return 0;
}

int UnlockMemory() {
    fake->log.push_back("unlock");
    fake->locked = false;
    return 0;
}

bool KitLimits(int* maxPriority, int64_t* rtTimeMax, std::string* reason) {
    fake->log.push_back("kit limits");
    if (!fake->realtimeKit) {
        *reason = "The name org.freedesktop.RealtimeKit1 was not provided by any .service files";
        return false;
    }
    *maxPriority = fake->kitMaxPriority;
    *rtTimeMax = fake->kitRtTimeMax;
    return true;
}

bool KitMakeRealtime(int priority, std::string* reason) {
    fake->log.push_back("kit " + std::to_string(priority));
    if (fake->rtTime.rlim_max == RLIM_INFINITY ||
        fake->rtTime.rlim_max > static_cast<rlim_t>(fake->kitRtTimeMax) ||
        priority > fake->kitMaxPriority) {
        *reason = "Operation not permitted";
        return false;
    }
    fake->policy = SCHED_RR | SCHED_RESET_ON_FORK;
    fake->priority = priority;
    return true;
}

} // namespace

FakeScheduler::FakeScheduler() : saved_(schedulingcalls) {
    fake = this;
    schedulingcalls = SchedulingCalls{GetScheduler, SetScheduler, GetLimit,  SetLimit,
                                      LockMemory,   UnlockMemory, KitLimits, KitMakeRealtime};
}

FakeScheduler::~FakeScheduler() {
    schedulingcalls = saved_;
    fake = nullptr;
}

std::string FakeScheduler::Log() const {
    std::string text;
    for (const std::string& line : log)
        text += (text.empty() ? "" : ", ") + line;
    return text;
}
