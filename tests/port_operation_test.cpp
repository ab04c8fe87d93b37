// The operation bracket around real device operations on the emulated board: the thread runs
// with real-time priority at every access from the power-up's first to the power-down's last
// (seen through the fake scheduler) and with its own scheduling before and after; the chip
// file is not touched between the first and the last access and holds the new chip right
// after the operation.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/chip.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "port/operation.h"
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

} // namespace
