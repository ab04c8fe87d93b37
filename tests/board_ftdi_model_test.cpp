// The FTDI adapter's model under Write GAL and Read GAL of a GAL22V10: the pulses the board
// sees through the adapter's command stream are as many, on the same rows, and never shorter
// than through the parallel port, whatever the USB latency does, and the map comes back. The
// times of both operations are stated against the parallel port's on the virtual clock (every
// wait exact and one timer count per access: the floor), and held to what the README says.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "board/ftdi_model.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "port/adapters.h"
#include "tests/support/ops_support.h"

namespace {

struct Timed {
    uint64_t writeMicros, readMicros;
    uint64_t adapterWriteMicros; // until the adapter has run the whole write
    std::vector<board::Pulse> pulses;
};

class FtdiModelTest : public ops_test::OpsTest {
  protected:
    // Write GAL (with its signature check) and Read GAL of a random map on a blank 22V10.
    Timed Run() {
        Insert(GAL22V10);
        gal = GAL22V10;
        ReadPES(0, pes);
        ops_test::FillRandom(fusemap, kFuseMapSize, 7);
        TheParameterAnswer().pulse = 10;
        Timed t{};
        uint64_t start = clockctl::PeekMicros();
        ConfirmThroughTheDialog(kModeWriteGAL);
        WriteGAL(0, fusemap);
        t.writeMicros = clockctl::PeekMicros() - start;
        t.adapterWriteMicros = model_ ? model_->DoneNanos() / 1000 - start : t.writeMicros;
        t.pulses = ProgramPulses();
        std::memset(backup, 2, sizeof backup);
        start = clockctl::PeekMicros();
        ReadGAL(0, backup);
        t.readMicros = clockctl::PeekMicros() - start;
        for (int i = 0; i < galinfo[GAL22V10].fuses; i++)
            if (backup[i] != fusemap[i]) ADD_FAILURE() << "fuse " << i;
        return t;
    }
    board::FtdiModel* model_ = nullptr;
};

TEST_F(FtdiModelTest, PulsesAreNeverShorterAndTheTimesStayNearTheFloor) {
    const Timed port = Run();
    portio::DetachAllPorts();
    board::FtdiModel model(&board_);
    model_ = &model;
    portio::AttachPort(ops_test::kBase, &kFtdiPort, MakeFtdiContext("", ops_test::kBase));
    const Timed ftdi = Run();
    EXPECT_TRUE(model.Anomalies().empty()) << model.Anomalies().front();

    ASSERT_EQ(ftdi.pulses.size(), port.pulses.size());
    for (size_t i = 0; i < port.pulses.size(); i++) {
        EXPECT_EQ(ftdi.pulses[i].row, port.pulses[i].row);
        EXPECT_GE(ftdi.pulses[i].widthMicros, port.pulses[i].widthMicros) << "pulse " << i;
        EXPECT_GE(ftdi.pulses[i].widthMicros, 10000u) << "pulse " << i;
    }
    std::printf("GAL22V10 through the FTDI model (USB latency %llu us each way): Write GAL %.3f s "
                "on the host, %.3f s until the adapter has run it (parallel port %.3f s), "
                "Read GAL %.3f s (parallel port %.3f s), %d transfers\n",
                static_cast<unsigned long long>(board::FtdiModel::kLatencyNanos / 1000),
                ftdi.writeMicros / 1e6, ftdi.adapterWriteMicros / 1e6, port.writeMicros / 1e6,
                ftdi.readMicros / 1e6, port.readMicros / 1e6, model.Transfers());
    // Writing sends no reads but the signature check's and the one that sees the power-down
    // on the pins: the host and the adapter end at most one wait (the power-down's 100 ms and
    // 2 ms) and a few transfers later than the floor. Reading waits for one USB round trip per
    // bit.
    EXPECT_LT(ftdi.writeMicros, port.writeMicros + 120000);
    EXPECT_LT(ftdi.adapterWriteMicros, port.writeMicros + 120000);
    EXPECT_LT(ftdi.readMicros, port.readMicros + 6000 * 2 * board::FtdiModel::kLatencyNanos / 1000 +
                                   500000);
    portio::DetachAllPorts(); // while the model still stands behind the adapter
}

} // namespace
