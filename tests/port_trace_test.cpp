// The port trace when its file fails: the error is kept once with the file's name and the
// reason, the lines stop, and the next trace starts clean; a FIFO nobody reads is refused
// instead of waited on. While writes are held (inside an operation) recording an access in the
// trace and the VCD file allocates nothing and writes nothing from the calling thread, and the
// files are whole once the hold ends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "port/clock.h"
#include "port/trace.h"
#include "port/trace_file.h"
#include "port/vcd.h"
#include "tests/support/engine_support.h"

// Every allocation of the test program is counted while `counting` is set.
namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(TraceTest, AFailedWriteIsKeptOnceAndTheNextTraceStartsClean) {
    ASSERT_TRUE(OpenPortTrace("/dev/full"));
    EXPECT_EQ(PortTraceError(), "");
    for (int i = 0; i < 3; ++i)
        TracePortAccess(true, 0x37A, 0x0E);
    ClosePortTrace();
    EXPECT_EQ(PortTraceError(),
              "the trace /dev/full could not be written: No space left on device");

    TempDir dir;
    ASSERT_TRUE(OpenPortTrace(dir.File("port.trace")));
    EXPECT_EQ(PortTraceError(), "");
    TracePortAccess(false, 0x379, 0x7F);
    ClosePortTrace();
    EXPECT_EQ(PortTraceError(), "");
    const std::string trace = ReadFileBytes(dir.File("port.trace"));
    EXPECT_EQ(trace.substr(trace.find(' ')), " R 0379 7F\n"); // after the time

    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
    EXPECT_FALSE(OpenPortTrace(dir.File("fifo")));
}

std::atomic<int> callerWrites{0};
std::thread::id caller;

void CountCallerWrites(int, size_t) {
    if (std::this_thread::get_id() == caller) ++callerWrites;
}

TEST(TraceTest, WhileWritesAreHeldAnAccessAllocatesAndWritesNothingAndTheFilesEndWhole) {
    TempDir dir;
    clockctl::UseVirtualClock(1000);
    ASSERT_TRUE(OpenPortTrace(dir.File("port.trace")));
    std::string error;
    ASSERT_TRUE(OpenWaveform(dir.File("lines.vcd"), "test", clockctl::PeekMicros(), &error));
    caller = std::this_thread::get_id();
    tracefile::SetWriteObserver(CountCallerWrites);
    tracefile::HoldWrites(true);
    counting = true;
    constexpr int kAccesses = 20000; // more than a ring's worth of neither file
    for (int i = 0; i < kAccesses; ++i) {
        clockctl::AdvanceMicros(1);
        const auto value = static_cast<uint8_t>(i);
        TracePortAccess(true, 0x37A, value);
        WaveformPortAccess(true, 2, value);
    }
    counting = false;
    const int heldWrites = callerWrites.load();
    tracefile::HoldWrites(false);
    tracefile::SetWriteObserver(nullptr);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(heldWrites, 0);
    // Whole once the hold has ended, before either file is closed.
    const std::string trace = ReadFileBytes(dir.File("port.trace"));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), kAccesses);
    EXPECT_EQ(trace.substr(trace.rfind('\n', trace.size() - 2) + 1), "20000 W 037A 1F\n");
    ClosePortTrace();
    CloseWaveform();
    const std::string vcd = ReadFileBytes(dir.File("lines.vcd"));
    EXPECT_NE(vcd.find("#20000\n"), std::string::npos);
    EXPECT_EQ(PortTraceError(), "");
    EXPECT_EQ(WaveformError(), "");
}

} // namespace
