// How well whole device operations keep their timing on the real clock: Write GAL, Read GAL
// and Erase All of a GAL22V10 on the emulated board, each with the signature check before it
// as the window's button runs it, on an idle machine and with twice as many spinning processes
// as there are processors (started and ended here), with ordinary scheduling and with the
// real-time priority the program asks for, without and with a chip file. The figures per case:
//   cpu_%_of_wall       processor time over wall time (the waits sleep)
//   wall_per_floor      wall time from the first access to the last over its floor: the
//                       mandated waits plus one timer count per access
//   wait_over_worst_us  the largest overshoot of any wait over its length, and
//   wait_over_p99_us    its 99th percentile over every wait of every run
//   pulse_over_worst_us the longest programming or erase pulse over the width asked
//   vpp_vcc_over_us     the wait between VPP off and VCC off at power-down over its 2 ms
// and, as the label, the scheduling the operations got. The mandated waits are taken from the
// same operation run first on the virtual clock, where every wait is exact; a release build,
// run as root (or with an RLIMIT_RTPRIO) for the real-time cases, gives the figures that count.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "device/device.h"
#include "device/globals.h"
#include "ops/erase.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "platform/engine.h"
#include "port/clock.h"
#include "port/io.h"
#include "port/realtime.h"
#include "port/wiring.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "ui/resources.h"

namespace {

constexpr double kTimerCountMicros = 1e6 / 1193182.0;
constexpr size_t kMostAccesses = 200000; // a 22V10 write with its verify makes some 60000

// The board behind a device that notes the clock at every access, and which access switched
// VCC off. Like the port trace it notes the time when the access is over, so that whatever
// the board does inside an access (a chip file written at VCC off) shows in the waits.
struct TimedBoard {
    board::EmulatedBoard chip{board::ChipType::GAL22V10};
    std::vector<uint64_t> nanos;
    std::vector<size_t> vccOff; // indexes into nanos

    static TimedBoard& Of(void* context) { return *static_cast<TimedBoard*>(context); }
    static bool Open(void*, std::string*) { return true; }
    static void Close(void*) {}
    static void Data(void* c, uint8_t v) {
        Of(c).chip.WriteData(v);
        Of(c).nanos.push_back(clockctl::PeekNanos());
    }
    static void Control(void* c, uint8_t v) {
        TimedBoard& t = Of(c);
        if (wiring::On(t.chip.ControlRegister(), wiring::VCC) && !wiring::On(v, wiring::VCC))
            t.vccOff.push_back(t.nanos.size());
        t.chip.WriteControl(v);
        t.nanos.push_back(clockctl::PeekNanos());
    }
    static uint8_t Status(void* c) {
        const uint8_t value = Of(c).chip.ReadStatus();
        Of(c).nanos.push_back(clockctl::PeekNanos());
        return value;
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

// One run of `operation` on a blank chip at rest: the time of every access, the pulses the
// board saw, and the processor and wall time of the whole operation.
struct RunRecord {
    std::vector<uint64_t> nanos;
    std::vector<size_t> vccOff;
    std::vector<board::Pulse> pulses;
    uint64_t cpuNanos = 0, wallNanos = 0;
};

RunRecord RunOnce(TimedBoard& timed, bool realClock, const std::function<void()>& operation) {
    if (realClock)
        clockctl::UseRealClock();
    else
        clockctl::UseVirtualClock();
    timed.chip.NewChip(board::ChipType::GAL22V10);
    TurnOff();
    timed.chip.ResetRecords();
    // Touched now, so that no page of the record is first faulted inside a wait.
    timed.nanos.assign(kMostAccesses, 0);
    timed.nanos.clear();
    timed.vccOff.clear();
    const uint64_t cpu = CpuNanos(), wall = WallNanos();
    operation();
    RunRecord r;
    r.cpuNanos = CpuNanos() - cpu;
    r.wallNanos = WallNanos() - wall;
    r.nanos = timed.nanos;
    r.vccOff = timed.vccOff;
    r.pulses = timed.chip.Pulses();
    return r;
}

// Every figure of one case, gathered over its runs.
struct Figures {
    double cpuShare = 0;
    double wallOverFloor = 0;
    double pulseOverUs = 0;
    double vppVccOverUs = 0;
    std::vector<double> waitOverUs; // one per wait of every run
    bool comparable = true;         // the runs on the two clocks made the same accesses
};

void Measure(const std::function<void()>& operation, const std::string& chipFile, Figures* f) {
    TimedBoard timed;
    if (!chipFile.empty()) {
        std::filesystem::remove(chipFile);
        std::string error;
        if (!timed.chip.UseChipFile(chipFile, &error)) {
            f->comparable = false;
            return;
        }
    }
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

    if (exact.nanos.size() != real.nanos.size() || real.nanos.size() < 2 ||
        exact.pulses.size() != real.pulses.size() || exact.vccOff != real.vccOff) {
        f->comparable = false;
        return;
    }
    double floorUs = 0;
    for (size_t i = 1; i < real.nanos.size(); ++i) {
        // Between two accesses either the pacing alone, or a Delay of whole milliseconds
        // (the virtual clock adds only a few microseconds of readings to it).
        const uint64_t mandatedMs = (exact.nanos[i] - exact.nanos[i - 1]) / 1000000u;
        const double gapUs = static_cast<double>(real.nanos[i] - real.nanos[i - 1]) / 1000.0;
        floorUs += static_cast<double>(mandatedMs) * 1000.0 + kTimerCountMicros;
        if (mandatedMs == 0) continue;
        const double over = gapUs - static_cast<double>(mandatedMs) * 1000.0 - kTimerCountMicros;
        f->waitOverUs.push_back(over);
        if (std::find(real.vccOff.begin(), real.vccOff.end(), i) != real.vccOff.end())
            f->vppVccOverUs = std::max(f->vppVccOverUs, over);
    }
    // Programming and erase pulses: P/V high and VPP on, powered; asked in whole milliseconds.
    for (size_t k = 0; k < real.pulses.size(); ++k) {
        const board::Pulse& p = real.pulses[k];
        if (!(p.pv && p.vpp && p.powered)) continue;
        const uint64_t askedUs = exact.pulses[k].widthMicros / 1000u * 1000u;
        f->pulseOverUs = std::max(f->pulseOverUs, static_cast<double>(p.widthMicros) -
                                                      static_cast<double>(askedUs));
    }
    const double spanUs = static_cast<double>(real.nanos.back() - real.nanos.front()) / 1000.0;
    f->wallOverFloor = std::max(f->wallOverFloor, spanUs / floorUs);
    f->cpuShare = std::max(f->cpuShare, 100.0 * static_cast<double>(real.cpuNanos) /
                                            static_cast<double>(real.wallNanos));
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// Processes that spin for as long as the object lives, with ordinary scheduling; each dies with
// the benchmark should it end early.
class BusyMachine {
  public:
    explicit BusyMachine(int processes) {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile uint64_t spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyMachine() {
        for (const pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }
    BusyMachine(const BusyMachine&) = delete;
    BusyMachine& operator=(const BusyMachine&) = delete;
    int Count() const { return static_cast<int>(pids_.size()); }

  private:
    std::vector<pid_t> pids_;
};

int Processors() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

std::string ChipFilePath() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "timing_bench.XXXXXX");
        const char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return dir + "/bench.chip";
}

// The parameter dialog confirmed with the widths the signature gives.
void ConfirmParameters() {
    RegisterResources();
    engine::SetDialogResponder(kProgramDialog, [](HWND dlg) { engine::UserClick(dlg, IDOK); });
}

// Arguments: busy (0 idle, 1 twice the processors spinning), real-time (0, 1), chip file (0, 1).
void Report(benchmark::State& state, const std::function<void()>& operation) {
    ConfirmParameters();
    const bool busy = state.range(0) != 0;
    const bool wantRealtime = state.range(1) != 0;
    const std::string chipFile = state.range(2) != 0 ? ChipFilePath() : "";
    realtime::Want(wantRealtime);
    Figures f;
    {
        BusyMachine load(busy ? 2 * Processors() : 0);
        for (auto _ : state)
            Measure(operation, chipFile, &f);
        state.counters["busy_processes"] = load.Count();
    }
    realtime::Want(false);
    if (!f.comparable) {
        state.SkipWithError("the runs on the two clocks made different accesses");
        return;
    }
    state.counters["cpu_%_of_wall"] = f.cpuShare;
    state.counters["wall_per_floor"] = f.wallOverFloor;
    state.counters["wait_over_worst_us"] = Percentile(f.waitOverUs, 1.0);
    state.counters["wait_over_p99_us"] = Percentile(f.waitOverUs, 0.99);
    state.counters["pulse_over_worst_us"] = f.pulseOverUs;
    state.counters["vpp_vcc_over_us"] = f.vppVccOverUs;
    state.SetLabel(wantRealtime ? realtime::Describe(realtime::LastGot())
                                : "scheduling: ordinary (not asked)");
}

void BM_WriteGAL(benchmark::State& state) {
    static char map[kFuseMapSize];
    uint32_t x = 12345;
    for (int f = 0; f < galinfo[GAL22V10].fuses; ++f) {
        x = x * 1103515245u + 12345u;
        map[f] = static_cast<char>((x >> 16) & 1);
    }
    Report(state, [] {
        if (TestProperGAL(0)) confirmedmode = kModeWriteGAL, WriteGAL(0, map);
    });
}

void BM_ReadGAL(benchmark::State& state) {
    Report(state, [] {
        if (TestProperGAL(0)) ReadGAL(0, backup);
    });
}

void BM_EraseAll(benchmark::State& state) {
    Report(state, [] {
        if (TestProperGAL(0)) confirmedmode = kModeEraseAll, EraseWholeGAL(0, gal);
    });
}

void Cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"busy", "rt", "chip"});
    for (int busy : {0, 1})
        for (int rt : {0, 1})
            for (int chip : {0, 1})
                b->Args({busy, rt, chip});
    b->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_WriteGAL)->Apply(Cases);
BENCHMARK(BM_ReadGAL)->Apply(Cases);
BENCHMARK(BM_EraseAll)->Apply(Cases);

} // namespace
