// The platform's clocks: the virtual clock moving only with readings, the 32-bit millisecond
// and microsecond counts and their wrap, and the PC timer at I/O address 0x40 counting down
// from either clock with its bytes on alternate reads, and sleeping: exact on the virtual
// clock, never short on the real one, and woken by a signal to poll for the interrupt.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/time.h>
#include <thread>

#include "port/clock.h"
#include "port/interrupt.h"
#include "port/io.h"

namespace {

constexpr uint64_t kMsWrap = uint64_t{1} << 32;

class ClockTest : public ::testing::Test {
  protected:
    void TearDown() override { clockctl::UseVirtualClock(); }
};

// The running count, low byte first: a command word resets the timer's read flip-flop.
uint16_t ReadCount() {
    outp(0x43, 0x00);
    const int low = inp(0x40);
    const int high = inp(0x40);
    return static_cast<uint16_t>(low | high << 8);
}

TEST_F(ClockTest, VirtualClockMovesOnlyWithReadings) {
    clockctl::UseVirtualClock(5000);
    EXPECT_TRUE(clockctl::IsVirtual());
    EXPECT_EQ(clockctl::PeekMicros(), 5000u);
    EXPECT_EQ(clockctl::PeekMicros(), 5000u);
    EXPECT_EQ(timeGetTime(), 5u);
    const uint64_t a = clockctl::NowMicros();
    const uint64_t b = clockctl::NowMicros();
    EXPECT_GT(b, a);
    EXPECT_LE(b - a, 2u);
    clockctl::AdvanceMicros(1000000);
    EXPECT_EQ(clockctl::PeekMicros(), b + 1000000);
}

TEST_F(ClockTest, CountsWrapAtTwoToThe32) {
    clockctl::UseVirtualClock((kMsWrap - 1) * 1000 + 500);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFFFu);
    const uint32_t micros = timeGetMicros();
    clockctl::AdvanceMicros(1000);
    EXPECT_EQ(timeGetTime(), 0u); // the millisecond count wrapped
    const uint32_t later = timeGetMicros();
    EXPECT_LT(later, micros); // and the microsecond count with it
    EXPECT_EQ(static_cast<uint32_t>(later - micros), 1002u);
}

TEST_F(ClockTest, TimerCountsDownAtItsRateOnTheVirtualClock) {
    clockctl::UseVirtualClock(1000);
    const uint16_t first = ReadCount();
    clockctl::AdvanceMicros(100);
    const uint16_t second = ReadCount();
    // 100 us are 119.3 counts; the reads themselves add a fraction of one.
    EXPECT_NEAR(static_cast<uint16_t>(first - second), 119, 2);
    // The count runs down through 0 and on from 65535.
    clockctl::AdvanceMicros(30000);
    const uint16_t third = ReadCount();
    clockctl::AdvanceMicros(30000);
    EXPECT_NEAR(static_cast<uint16_t>(third - ReadCount()), 35795, 2);
}

TEST_F(ClockTest, RealClockIsMonotonicAndDrivesTheTimer) {
    clockctl::UseRealClock();
    EXPECT_FALSE(clockctl::IsVirtual());
    const uint32_t ms = timeGetTime();
    const uint64_t us = clockctl::NowMicros();
    const uint16_t count = ReadCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_GE(timeGetTime() - ms, 3u);
    EXPECT_GE(clockctl::NowMicros() - us, 3000u);
    EXPECT_NE(ReadCount(), count);
    clockctl::AdvanceMicros(5000000); // ignored by the real clock
    EXPECT_LT(clockctl::NowMicros() - us, 2000000u);
}

TEST_F(ClockTest, SleepIsExactOnTheVirtualClock) {
    clockctl::UseVirtualClock(700);
    const uint64_t slept = clockctl::SleptMicros();
    SleepMicros(1599800);
    EXPECT_EQ(clockctl::PeekMicros(), 700u + 1599800u);
    EXPECT_EQ(clockctl::SleptMicros() - slept, 1599800u);
    SleepMicros(0);
    EXPECT_EQ(clockctl::PeekMicros(), 700u + 1599800u);
}

std::chrono::steady_clock::time_point interruptSeen;
void NoteInterrupt() {
    interruptSeen = std::chrono::steady_clock::now();
}
void OnAlarm(int) {
    RequestInterrupt();
}

// A Ctrl-C in the middle of a long pulse must reach the hook (which powers the board down)
// when it comes, not when the sleep would have ended; without the hook ending the program,
// the sleep still lasts its whole length.
TEST_F(ClockTest, SignalWakesASleepToPollThenItSleepsOn) {
    clockctl::UseRealClock();
    struct sigaction action {
    }, old{};
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &old);
    SetInterruptHook(NoteInterrupt);
    interruptSeen = {};
    const itimerval in20ms{{0, 0}, {0, 20000}};
    const auto start = std::chrono::steady_clock::now();
    setitimer(ITIMER_REAL, &in20ms, nullptr);
    SleepMicros(300000);
    const auto end = std::chrono::steady_clock::now();
    SetInterruptHook(nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_GE(end - start, std::chrono::microseconds(300000));
    ASSERT_NE(interruptSeen, std::chrono::steady_clock::time_point{});
    EXPECT_LT(interruptSeen - start, std::chrono::milliseconds(150));
}

} // namespace
