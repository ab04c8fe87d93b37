// The scheduling switch against the fake scheduler: which way each kind of process gets its
// real-time priority (directly with the privilege or an RLIMIT_RTPRIO, through RealtimeKit
// after RLIMIT_RTTIME is bounded, not at all), the return to the scheduling found on entering,
// the memory lock, the runaway guard, and the user told once per run.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "port/realtime.h"
#include "tests/support/fake_scheduler.h"

namespace {

std::vector<realtime::Got> told;

void Record(const realtime::Got& got) {
    told.push_back(got);
}

class RealtimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        told.clear();
        realtime::SetNotice(Record);
        realtime::Want(true);
    }
    void TearDown() override {
        realtime::Leave();
        realtime::Want(false);
        realtime::SetNotice(nullptr);
    }
    FakeScheduler fake;
};

TEST_F(RealtimeTest, EachKindOfProcessGetsItsWayAndReturnsToOrdinaryScheduling) {
    struct Case {
        const char* name;
        bool privileged;
        rlim_t rtPrio;
        bool realtimeKit;
        int kitMaxPriority;
        realtime::Way way;
        int policy; // during the operation, without SCHED_RESET_ON_FORK
        int priority;
    };
    const Case cases[] = {
        {"root or CAP_SYS_NICE", true, 0, false, 20, realtime::Way::Direct, SCHED_FIFO, 10},
        {"RLIMIT_RTPRIO 99 from limits.conf", false, 99, true, 20, realtime::Way::Direct,
         SCHED_FIFO, 10},
        {"RLIMIT_RTPRIO 5: that priority", false, 5, true, 20, realtime::Way::Direct, SCHED_FIFO,
         5},
        {"a desktop user with RealtimeKit", false, 0, true, 20, realtime::Way::RealtimeKit,
         SCHED_RR, 10},
        {"RealtimeKit handing out at most 4", false, 0, true, 4, realtime::Way::RealtimeKit,
         SCHED_RR, 4},
        {"neither", false, 0, false, 20, realtime::Way::None, SCHED_OTHER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScheduler fresh;
        fresh.privileged = c.privileged;
        fresh.rtPrio = {c.rtPrio, c.rtPrio};
        fresh.realtimeKit = c.realtimeKit;
        fresh.kitMaxPriority = c.kitMaxPriority;
        realtime::Want(true);

        realtime::Enter();
        EXPECT_EQ(realtime::LastGot().way, c.way) << fresh.Log();
        EXPECT_EQ(BasePolicy(fresh.policy), c.policy) << fresh.Log();
        EXPECT_EQ(fresh.priority, c.priority);
        EXPECT_EQ(BasePolicy(realtime::LastGot().policy), c.policy);
        if (c.way != realtime::Way::None) {
            // A child (the guard process) starts with ordinary scheduling.
            EXPECT_TRUE(fresh.policy & SCHED_RESET_ON_FORK);
            // The runaway guard is in place before the priority is raised.
            EXPECT_LE(fresh.rtTime.rlim_cur, realtime::kRtTimeSoftMicros);
            EXPECT_LE(fresh.rtTime.rlim_max, realtime::kRtTimeHardMicros);
        }
        EXPECT_TRUE(fresh.locked);

        realtime::Leave();
        EXPECT_EQ(BasePolicy(fresh.policy), SCHED_OTHER) << fresh.Log();
        EXPECT_EQ(fresh.priority, 0);
        EXPECT_FALSE(fresh.locked);
    }
}

TEST_F(RealtimeTest, RealtimeKitIsAskedOnlyAfterRlimitRttimeIsBoundedToWhatItAccepts) {
    fake.privileged = false;
    fake.realtimeKit = true;
    fake.kitRtTimeMax = 50000; // lower than the guard's own hard limit
    realtime::Enter();
    EXPECT_EQ(realtime::LastGot().way, realtime::Way::RealtimeKit) << fake.Log();
    EXPECT_EQ(fake.rtTime.rlim_max, 50000u);
    EXPECT_EQ(fake.rtTime.rlim_cur, 50000u);
    EXPECT_EQ(fake.Log(), "rttime 100000 200000, set SCHED_FIFO|RESET 10, kit limits, "
                          "rttime 50000 50000, kit 10, lock");
    // The flag RealtimeKit set cannot be cleared without the privilege: the old policy comes
    // back with it.
    realtime::Leave();
    EXPECT_EQ(fake.policy, SCHED_OTHER | SCHED_RESET_ON_FORK);
}

TEST_F(RealtimeTest, TheSchedulingFoundOnEnteringComesBack) {
    // A batch job with a priority of its own, and a thread started real-time already (chrt).
    fake.policy = SCHED_BATCH;
    realtime::Enter();
    EXPECT_EQ(BasePolicy(fake.policy), SCHED_FIFO);
    realtime::Leave();
    EXPECT_EQ(fake.policy, SCHED_BATCH);

    fake.policy = SCHED_RR;
    fake.priority = 40;
    fake.log.clear();
    realtime::Enter();
    EXPECT_EQ(realtime::LastGot().way, realtime::Way::AlreadyRealtime);
    EXPECT_EQ(fake.priority, 40);
    realtime::Leave();
    EXPECT_EQ(fake.policy, SCHED_RR);
    EXPECT_EQ(fake.priority, 40);
    EXPECT_EQ(fake.Log(), "lock, unlock");
}

TEST_F(RealtimeTest, NothingChangesWhereTheProgramDoesNotWantIt) {
    realtime::Want(false);
    realtime::Enter();
    realtime::Leave();
    EXPECT_EQ(fake.Log(), "");
    EXPECT_TRUE(told.empty());
}

TEST_F(RealtimeTest, MemoryIsLockedWholeOrElseAsItIsTouched) {
    realtime::Enter();
    realtime::Prefault(); // after the guard's fork: made present again
    realtime::Leave();
    EXPECT_EQ(fake.Log().substr(fake.Log().find("lock")), "lock, lock, set SCHED_OTHER 0, unlock");

    FakeScheduler limited; // an RLIMIT_MEMLOCK below what is mapped
    limited.mayLockAll = false;
    realtime::Enter();
    EXPECT_TRUE(realtime::LastGot().memoryLocked);
    realtime::Prefault();
    realtime::Leave();
    EXPECT_EQ(limited.Log().substr(limited.Log().find("lock")),
              "lock, lock on fault, set SCHED_OTHER 0, unlock");
}

TEST_F(RealtimeTest, MemoryThatCannotBeLockedLeavesThePriorityAsItIs) {
    fake.mayLock = false;
    realtime::Enter();
    EXPECT_EQ(BasePolicy(fake.policy), SCHED_FIFO);
    EXPECT_FALSE(realtime::LastGot().memoryLocked);
    EXPECT_EQ(realtime::Describe(realtime::LastGot()),
              "scheduling: SCHED_FIFO priority 10, set directly; memory not locked, the stack "
              "prefaulted");
    realtime::Leave();
    EXPECT_EQ(fake.Log().find("unlock"), std::string::npos) << fake.Log();
}

TEST_F(RealtimeTest, TheFallbackIsToldOncePerRunAndWhatChangesIsToldAgain) {
    fake.privileged = false;
    for (int operation = 0; operation < 3; ++operation) {
        realtime::Enter();
        realtime::Leave();
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].way, realtime::Way::None);
    EXPECT_EQ(realtime::Describe(told[0]),
              "scheduling: ordinary (sched_setscheduler: Operation not permitted; RealtimeKit: "
              "The name org.freedesktop.RealtimeKit1 was not provided by any .service files); "
              "memory locked");
    EXPECT_STREQ(realtime::kFallbackText,
                 "pulses may stretch on a busy machine: no real-time priority");
    // RealtimeKit, absent once, is not asked again in the run.
    EXPECT_EQ(fake.Log().find("kit limits"), fake.Log().rfind("kit limits")) << fake.Log();

    // The administrator's limits.conf took effect in the meantime: what changed is told.
    fake.rtPrio = {99, 99};
    realtime::Enter();
    realtime::Leave();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].way, realtime::Way::Direct);

    // A new run tells again.
    realtime::Want(true);
    realtime::Enter();
    realtime::Leave();
    EXPECT_EQ(told.size(), 3u);
}

TEST_F(RealtimeTest, ARunawayThreadIsPutBackToOrdinarySchedulingAndTheUserTold) {
    realtime::Enter();
    ASSERT_EQ(BasePolicy(fake.policy), SCHED_FIFO);
    told.clear();
    // What the kernel sends at the soft RLIMIT_RTTIME.
    std::raise(SIGXCPU);
    EXPECT_TRUE(realtime::Demoted());
    EXPECT_EQ(BasePolicy(fake.policy), SCHED_OTHER);
    realtime::Leave();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].way, realtime::Way::None);
    EXPECT_NE(told[0].why.find("100 ms without a pause"), std::string::npos) << told[0].why;
    // The next operation starts afresh.
    realtime::Enter();
    EXPECT_FALSE(realtime::Demoted());
    EXPECT_EQ(BasePolicy(fake.policy), SCHED_FIFO);
}

} // namespace
