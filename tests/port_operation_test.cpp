// The operation bracket around real device operations on the emulated board: the thread runs
// with real-time priority at every access from the power-up's first to the power-down's last
// (seen through the fake scheduler) and with its own scheduling before and after, and inside a
// command from its first access to its end; the chip file is not touched between the first and
// the last access and holds the new chip right after the operation; the trace and the VCD file
// get no write from the port's thread inside the operation and are complete right after it.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "board/chip.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "port/operation.h"
#include "port/trace.h"
#include "port/trace_file.h"
#include "port/vcd.h"
#include "tests/support/fake_scheduler.h"
#include "tests/support/ops_support.h"

namespace {

// What the chip file is at one moment: a rename gives a new inode, a write a new time or size.
struct FileState {
    ino_t inode = 0;
    int64_t mtimeNanos = 0;
    off_t size = -1;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_size};
}

// The board behind a device that notes, at every access, the thread's scheduling and whether
// the chip file is still as it was at the first access.
struct Watched {
    board::EmulatedBoard* board = nullptr;
    FakeScheduler* scheduler = nullptr;
    std::string chipFile;
    FileState first;
    int accesses = 0;
    int fileChangedAt = -1;    // the access that first saw the file changed, -1 for none
    std::vector<int> policies; // SCHED_* without the reset flag, one per access
    bool lockedThroughout = true;

    // Before each access and after it: the last access (VCC off) must not write the file
    // either, or the trace would stamp it late by the write.
    void See() {
        if (accesses == 0) first = StateOf(chipFile);
        Compare();
        policies.push_back(BasePolicy(scheduler->policy));
        lockedThroughout = lockedThroughout && scheduler->locked;
    }
    void Seen() {
        Compare();
        ++accesses;
    }
    void Compare() {
        if (fileChangedAt < 0 && !(StateOf(chipFile) == first)) fileChangedAt = accesses;
    }
    static Watched& Of(void* c) { return *static_cast<Watched*>(c); }
    static bool Open(void*, std::string*) { return true; }
    static void Close(void*) {}
    static void Data(void* c, uint8_t v) {
        Of(c).See();
        Of(c).board->WriteData(v);
        Of(c).Seen();
    }
    static void Control(void* c, uint8_t v) {
        Of(c).See();
        Of(c).board->WriteControl(v);
        Of(c).Seen();
    }
    static uint8_t Status(void* c) {
        Of(c).See();
        const uint8_t value = Of(c).board->ReadStatus();
        Of(c).Seen();
        return value;
    }
};

const PortDevice kWatchedDevice = {"watched",     Watched::Open,    Watched::Close,
                                   Watched::Data, Watched::Control, Watched::Status};

class PortOperation : public ops_test::OpsTest {
  protected:
    void SetUp() override {
        OpsTest::SetUp();
        watched_.board = &board_;
        watched_.scheduler = &scheduler_;
        recorder_.PassTo(&kWatchedDevice, &watched_);
        Insert(GAL16V8);
        gal = GAL16V8;
    }
    void TearDown() override {
        realtime::Want(false);
        OpsTest::TearDown();
    }
    // One Write GAL of a random map with 10 ms pulses, watched from its first access.
    void WriteRandomMap() {
        ops_test::FillRandom(fusemap, kFuseMapSize, 7);
        TheParameterAnswer().pulse = 10;
        watched_.accesses = 0;
        watched_.policies.clear();
        ConfirmThroughTheDialog(kModeWriteGAL);
        WriteGAL(0, fusemap);
    }

    FakeScheduler scheduler_;
    Watched watched_;
};

TEST_F(PortOperation, TheThreadRunsRealTimeFromTheFirstAccessToTheLastAndReturnsAfter) {
    realtime::Want(true);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(BasePolicy(scheduler_.policy), SCHED_OTHER);
        EXPECT_FALSE(scheduler_.locked);
        WriteRandomMap();
        ASSERT_GT(watched_.accesses, 1000);
        for (size_t i = 0; i < watched_.policies.size(); ++i)
            ASSERT_EQ(watched_.policies[i], SCHED_FIFO) << "access " << i;
        EXPECT_TRUE(watched_.lockedThroughout);
        EXPECT_FALSE(PortOperationInProgress());
        EXPECT_EQ(BasePolicy(scheduler_.policy), SCHED_OTHER) << scheduler_.Log();
        EXPECT_EQ(scheduler_.priority, 0);
        EXPECT_FALSE(scheduler_.locked);
    }
    // A cancelled parameter dialog drives nothing and raises nothing.
    scheduler_.log.clear();
    TheParameterAnswer().pulse = 0;
    ConfirmThroughTheDialog(kModeWriteGAL);
    WriteGAL(0, fusemap);
    EXPECT_EQ(scheduler_.Log(), "");
}

TEST_F(PortOperation, TheChipFileIsUntouchedInsideTheOperationAndWrittenRightAfterIt) {
    watched_.chipFile = temp().File("chip.txt");
    std::string error;
    ASSERT_TRUE(board_.UseChipFile(watched_.chipFile, &error)) << error;
    const FileState blank = StateOf(watched_.chipFile);

    WriteRandomMap();
    ASSERT_GT(watched_.accesses, 1000);
    EXPECT_EQ(watched_.fileChangedAt, -1) << "of " << watched_.accesses << " accesses";
    EXPECT_FALSE(StateOf(watched_.chipFile) == blank);
    board::Chip saved;
    ASSERT_TRUE(board::ReadChipFile(watched_.chipFile, &saved, &error)) << error;
    EXPECT_EQ(saved.array, board_.GetChip().array);
    EXPECT_EQ(saved.cfg, board_.GetChip().cfg);
    EXPECT_TRUE(board_.SaveError().empty()) << board_.SaveError();
}

TEST_F(PortOperation, ACommandRunsRealTimeFromItsFirstAccessToItsEndThroughTheRest) {
    realtime::Want(true);
    const auto allRealTime = [this] {
        for (size_t i = 0; i < watched_.policies.size(); ++i)
            if (watched_.policies[i] != SCHED_FIFO) return false;
        return !watched_.policies.empty();
    };
    {
        const PortCommand command;
        EXPECT_EQ(scheduler_.Log(), ""); // nothing before the first access
        ReadGAL(0, backup);
        // At rest between two operations of the command: still real-time, still locked.
        EXPECT_FALSE(PortOperationInProgress());
        EXPECT_TRUE(PortTimingSpanOpen());
        EXPECT_EQ(BasePolicy(scheduler_.policy), SCHED_FIFO);
        EXPECT_TRUE(scheduler_.locked);
        {
            const PortCommand nested; // a message inside the command
        }
        watched_.policies.clear();
        ReadGAL(0, backup);
        EXPECT_TRUE(allRealTime());
        // Raised once for both operations and the rest between them.
        const std::string log = scheduler_.Log();
        EXPECT_EQ(log.find("set SCHED_FIFO"), log.rfind("set SCHED_FIFO")) << log;
        // The parameter dialog waits for the user: the span ends there, and the write's first
        // access begins it again.
        WriteRandomMap();
        EXPECT_TRUE(allRealTime());
        EXPECT_NE(scheduler_.Log().find("set SCHED_OTHER"), std::string::npos);
    }
    EXPECT_FALSE(PortTimingSpanOpen());
    EXPECT_EQ(BasePolicy(scheduler_.policy), SCHED_OTHER) << scheduler_.Log();
    EXPECT_FALSE(scheduler_.locked);
    // A command that touches no port raises nothing.
    scheduler_.log.clear();
    { const PortCommand idle; }
    EXPECT_EQ(scheduler_.Log(), "");
}

// Every write(2) of a recording file, with the thread that made it and whether the port's
// timing span was open then.
struct SeenWrite {
    std::thread::id thread;
    bool inSpan;
};
std::vector<SeenWrite>* seenWrites = nullptr;
std::atomic<bool> seenLock{false};

void SeeWrite(int, size_t) {
    while (seenLock.exchange(true)) {
    }
    seenWrites->push_back({std::this_thread::get_id(), PortTimingSpanOpen()});
    seenLock = false;
}

TEST_F(PortOperation, ThePortsThreadWritesNoRecordingFileInsideAnOperation) {
    std::vector<SeenWrite> writes;
    seenWrites = &writes;
    tracefile::SetWriteObserver(SeeWrite);
    const std::string trace = temp().File("port.trace"), vcd = temp().File("lines.vcd");
    ASSERT_TRUE(OpenPortTrace(trace));
    std::string error;
    ASSERT_TRUE(OpenWaveform(vcd, "test", clockctl::PeekMicros(), &error)) << error;
    const size_t opening = writes.size(); // the VCD header, written at once
    WriteRandomMap();
    const size_t afterOperation = writes.size();
    // Right after the operation, before either file is closed, every access is in the trace.
    const std::string lines = ReadFileBytes(trace);
    EXPECT_EQ(static_cast<int>(std::count(lines.begin(), lines.end(), '\n')), watched_.accesses);
    ClosePortTrace();
    CloseWaveform();
    tracefile::SetWriteObserver(nullptr);

    EXPECT_GT(afterOperation, opening);
    for (size_t i = opening; i < afterOperation; ++i)
        EXPECT_FALSE(writes[i].inSpan && writes[i].thread == std::this_thread::get_id())
            << "write " << i << " by the port's thread inside the operation";
    EXPECT_EQ(PortTraceError(), "");
    EXPECT_EQ(WaveformError(), "");
}

// A file that fails inside an operation (a full disk) is told after it like one failing
// outside, and the operation ends as always.
TEST_F(PortOperation, ARecordingFileThatFailsInsideAnOperationIsToldAfterIt) {
    ASSERT_TRUE(OpenPortTrace("/dev/full"));
    WriteRandomMap();
    EXPECT_FALSE(PortOperationInProgress());
    EXPECT_EQ(PortTraceError(),
              "the trace /dev/full could not be written: No space left on device");
    ClosePortTrace();
}

} // namespace
