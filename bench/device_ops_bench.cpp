// How long a whole device operation takes to emulate: Write GAL and Read GAL of a GAL22V10
// (the largest map, 5892 fuses, about 19,000 paced port accesses each) on the emulated board
// with the virtual clock, as the test suites, the demo and morvenix-cli --virtual run them.
// The virtual clock makes the pulses free, so this is the cost of the port path itself.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "board/emulated_board.h"
#include "device/device.h"
#include "device/globals.h"
#include "ops/fusearray.h"
#include "programmer/protocol.h"
#include "ops/signature.h"
#include "port/clock.h"
#include "platform/engine.h"
#include "port/io.h"
#include "programmer/signal.h"
#include "ui/resources.h"

namespace {

// A chip in the socket at LPT1, the parameter dialog answered with 10 ms, and a random map.
struct Bench {
    board::EmulatedBoard chip{board::ChipType::GAL22V10};

    Bench() {
        RegisterResources();
        clockctl::UseVirtualClock();
        portio::DetachAllPorts();
        chip.Attach(0x378);
        lpt = 0;
        lptport[0] = 0x378;
        gal = GAL22V10;
        engine::SetDialogResponder(kProgramDialog, [](HWND dlg) {
            engine::UserSelectData(dlg, 102, 10);
            engine::UserClick(dlg, IDOK);
        });
        ReadPES(0, pes);
        std::mt19937 random(1);
        for (int f = 0; f < galinfo[gal].fuses; f++)
            fusemap[f] = static_cast<char>(random() & 1);
    }
    ~Bench() { portio::DetachAllPorts(); }
};

void BM_WriteGAL(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        confirmedmode = kModeWriteGAL; // the pulse the signature gives, as confirmed
        WriteGAL(0, fusemap);
    }
}
BENCHMARK(BM_WriteGAL)->Unit(benchmark::kMillisecond);

void BM_ReadGAL(benchmark::State& state) {
    Bench bench;
    confirmedmode = kModeWriteGAL;
    WriteGAL(0, fusemap);
    for (auto _ : state) {
        ReadGAL(0, backup);
        if (std::memcmp(backup, fusemap, galinfo[gal].fuses) != 0)
            state.SkipWithError("the map read back differs");
    }
}
BENCHMARK(BM_ReadGAL)->Unit(benchmark::kMillisecond);

} // namespace
