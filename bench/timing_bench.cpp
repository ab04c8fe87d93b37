// How well whole device operations keep their timing on the real clock: Write GAL, Read GAL
// and Erase All of a GAL22V10 on the emulated board, each with the signature check before it
// as the window's button runs it. Three figures per operation: the processor time as a share
// of the wall time (the waits sleep), the worst overshoot of any wait over its length, and
// the wall time over its floor (the mandated waits plus one timer count per access). The
// mandated waits are taken from the same operation run first on the virtual clock, where every
// wait is exact; a release build on an otherwise idle machine gives the figures that count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

#include "board/emulated_board.h"
#include "device/device.h"
#include "device/globals.h"
#include "ops/erase.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "port/clock.h"
#include "platform/engine.h"
#include "port/io.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "ui/resources.h"

namespace {

constexpr double kTimerCountMicros = 1e6 / 1193182.0;

// The board behind a device that notes the clock at every access.
struct TimedBoard {
    board::EmulatedBoard chip{board::ChipType::GAL22V10};
    std::vector<uint64_t> nanos;

    static TimedBoard& Of(void* context) { return *static_cast<TimedBoard*>(context); }
    static bool Open(void*, std::string*) { return true; }
    static void Close(void*) {}
    static void Data(void* c, uint8_t v) {
        Of(c).nanos.push_back(clockctl::PeekNanos());
        Of(c).chip.WriteData(v);
    }
    static void Control(void* c, uint8_t v) {
        Of(c).nanos.push_back(clockctl::PeekNanos());
        Of(c).chip.WriteControl(v);
    }
    static uint8_t Status(void* c) {
        Of(c).nanos.push_back(clockctl::PeekNanos());
        return Of(c).chip.ReadStatus();
    }
};

const PortDevice kTimedDevice = {"timed",          TimedBoard::Open,    TimedBoard::Close,
                                 TimedBoard::Data, TimedBoard::Control, TimedBoard::Status,
                                 nullptr};

uint64_t CpuNanos() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

uint64_t WallNanos() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

struct Figures {
    double cpuShare = 0;      // processor time over wall time, in per cent
    double worstOverUs = 0;   // the largest overshoot of a wait over its length
    double wallOverFloor = 0; // wall time from the first access to the last over the floor
    bool comparable = false;  // both runs made the same accesses
};

// One run of `operation` on a blank chip at rest: the time of every access, and the processor
// and wall time of the whole operation.
struct RunRecord {
    std::vector<uint64_t> nanos;
    uint64_t cpuNanos = 0, wallNanos = 0;
};

RunRecord RunOnce(TimedBoard& timed, bool realClock, const std::function<void()>& operation) {
    if (realClock)
        clockctl::UseRealClock();
    else
        clockctl::UseVirtualClock();
    timed.chip.NewChip(board::ChipType::GAL22V10);
    TurnOff();
    timed.nanos.clear();
    timed.nanos.reserve(50000);
    const uint64_t cpu = CpuNanos(), wall = WallNanos();
    operation();
    RunRecord r;
    r.cpuNanos = CpuNanos() - cpu;
    r.wallNanos = WallNanos() - wall;
    r.nanos = timed.nanos;
    return r;
}

Figures Measure(const std::function<void()>& operation) {
    TimedBoard timed;
    portio::DetachAllPorts();
    portio::AttachPort(0x378, &kTimedDevice, &timed);
    lpt = 0;
    lptport[0] = 0x378;
    lptport[1] = lptport[2] = 0;
    gal = GAL22V10;

    const RunRecord exact = RunOnce(timed, false, operation);
    const RunRecord real = RunOnce(timed, true, operation);
    portio::DetachAllPorts();
    clockctl::UseVirtualClock();

    Figures f;
    f.comparable = exact.nanos.size() == real.nanos.size() && real.nanos.size() > 1;
    if (!f.comparable) return f;
    double floorUs = 0;
    for (size_t i = 1; i < real.nanos.size(); ++i) {
        // Between two accesses either the pacing alone, or a Delay of whole milliseconds
        // (the virtual clock adds only a few microseconds of readings to it).
        const uint64_t mandatedMs = (exact.nanos[i] - exact.nanos[i - 1]) / 1000000u;
        const double gapUs = static_cast<double>(real.nanos[i] - real.nanos[i - 1]) / 1000.0;
        floorUs += static_cast<double>(mandatedMs) * 1000.0 + kTimerCountMicros;
        if (mandatedMs > 0)
            f.worstOverUs =
                std::max(f.worstOverUs,
                         gapUs - static_cast<double>(mandatedMs) * 1000.0 - kTimerCountMicros);
    }
    const double spanUs = static_cast<double>(real.nanos.back() - real.nanos.front()) / 1000.0;
    f.wallOverFloor = spanUs / floorUs;
    f.cpuShare = 100.0 * static_cast<double>(real.cpuNanos) / static_cast<double>(real.wallNanos);
    return f;
}

// The parameter dialog confirmed with the widths the signature gives.
void ConfirmParameters() {
    RegisterResources();
    engine::SetDialogResponder(kProgramDialog, [](HWND dlg) { engine::UserClick(dlg, IDOK); });
}

void Report(benchmark::State& state, const std::function<void()>& operation) {
    ConfirmParameters();
    Figures worst;
    worst.comparable = true;
    for (auto _ : state) {
        const Figures f = Measure(operation);
        if (!f.comparable) {
            state.SkipWithError("the runs on the two clocks made different accesses");
            return;
        }
        worst.cpuShare = std::max(worst.cpuShare, f.cpuShare);
        worst.worstOverUs = std::max(worst.worstOverUs, f.worstOverUs);
        worst.wallOverFloor = std::max(worst.wallOverFloor, f.wallOverFloor);
    }
    state.counters["cpu_%_of_wall"] = worst.cpuShare;
    state.counters["worst_wait_over_us"] = worst.worstOverUs;
    state.counters["wall_per_floor"] = worst.wallOverFloor;
}

void BM_WriteGAL(benchmark::State& state) {
    static char map[kFuseMapSize];
    uint32_t x = 12345;
    for (int f = 0; f < galinfo[GAL22V10].fuses; ++f) {
        x = x * 1103515245u + 12345u;
        map[f] = static_cast<char>((x >> 16) & 1);
    }
    Report(state, [] {
        if (TestProperGAL(0)) WriteGAL(0, map);
    });
}

void BM_ReadGAL(benchmark::State& state) {
    Report(state, [] {
        if (TestProperGAL(0)) ReadGAL(0, backup);
    });
}

void BM_EraseAll(benchmark::State& state) {
    Report(state, [] {
        if (TestProperGAL(0)) EraseWholeGAL(0, gal);
    });
}

BENCHMARK(BM_WriteGAL)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadGAL)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EraseAll)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
