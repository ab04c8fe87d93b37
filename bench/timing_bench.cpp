// How exactly whole device operations keep their waits on the real clock, against the floor
// the machine sets: Write GAL, Read GAL and Erase All of a GAL22V10 on the emulated board, each
// as one command (the board put to rest first, as at start-up, then the signature check and the
// operation), with the real-time priority the program asks for, the guard, a chip file, the
// port trace and the VCD file on the disk. Beside each run, in the same moments, a minimal
// SCHED_FIFO process with its memory locked sleeps the same waits one after the other: what
// it overshoots is what the machine gives any program. Loads: idle; twice as many spinning
// processes as processors; those and two processes that write and sync a file on the disk of
// the recording files. The figures per case, in microseconds over the waits' lengths:
//   powered_median_us, powered_worst_us   the program's waits while the chip is powered
//   sleeper_powered_median_us, ..._worst_us  the sleeper's replay of the same waits
//   rest_median_us, rest_worst_us         the program's waits while the board rests (VCC off)
//   sleeper_rest_median_us, ..._worst_us  their replay
//   gap_powered_worst_us                  the largest overshoot of any gap between two
//                                         accesses while powered (the pacing included)
//   pulse_over_worst_us                   the longest programming or erase pulse over its width
//   meets_target                          1 when the program's worst powered wait is within
//                                         twice the sleeper's worst plus 100 us and its median
//                                         within 1.5 times the sleeper's plus 50 us, at rest too
// and, as the label, the scheduling the operations got. The mandated waits come from the same
// command run first on the virtual clock, where every wait is exact. Run it in a release build
// as root (or with an RLIMIT_RTPRIO): cmake --build build-release --target timing_bench &&
// sudo build-release/bench/timing_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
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
#include "port/guard.h"
#include "port/io.h"
#include "port/operation.h"
#include "port/realtime.h"
#include "port/trace.h"
#include "port/vcd.h"
#include "port/wiring.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "ui/resources.h"

namespace {

constexpr double kTimerCountMicros = 1e6 / 1193182.0;
constexpr size_t kMostAccesses = 200000; // a 22V10 write with its verify makes some 60000
constexpr size_t kMostWaits = 4096;

// The board behind a device that notes the clock and VCC at every access. Like the port trace
// it notes the time when the access is over, so that whatever the board does inside an access
// shows in the gaps. Guarded as the emulated board is: the guard notes what it would write.
struct TimedBoard {
    board::EmulatedBoard chip{board::ChipType::GAL22V10};
    std::vector<uint64_t> nanos;
    std::vector<char> powered; // VCC on after the access

    static TimedBoard& Of(void* context) { return *static_cast<TimedBoard*>(context); }
    static bool Open(void*, std::string*) { return true; }
    static void Close(void*) {}
    void Note() {
        nanos.push_back(clockctl::PeekNanos());
        powered.push_back(wiring::On(chip.ControlRegister(), wiring::VCC) ? 1 : 0);
    }
    static void Data(void* c, uint8_t v) {
        Of(c).chip.WriteData(v);
        Of(c).Note();
    }
    static void Control(void* c, uint8_t v) {
        Of(c).chip.WriteControl(v);
        Of(c).Note();
    }
    static uint8_t Status(void* c) {
        const uint8_t value = Of(c).chip.ReadStatus();
        Of(c).Note();
        return value;
    }
    static GuardReach Reach(void*) { return GuardReach{GuardReach::Noted, -1}; }
};

const PortDevice kTimedDevice = {"timed",          TimedBoard::Open,    TimedBoard::Close,
                                 TimedBoard::Data, TimedBoard::Control, TimedBoard::Status,
                                 TimedBoard::Reach};

uint64_t MonotonicNanos() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

// One run of the command: the time of every access and whether the chip was powered after it,
// and the pulses the board saw.
struct RunRecord {
    std::vector<uint64_t> nanos;
    std::vector<char> powered;
    std::vector<board::Pulse> pulses;
};

// A wait of the command: its length and whether the chip was powered through it.
struct Wait {
    uint32_t micros;
    bool powered;
};

// The sleeper's replay, in memory shared with it: one overshoot in nanoseconds per wait.
struct Replay {
    uint32_t count;
    Wait waits[kMostWaits];
    int64_t overNanos[kMostWaits];
};

// A process of its own under SCHED_FIFO at the program's priority, its memory locked, that
// sleeps each wait to an absolute deadline and notes how late it woke.
pid_t StartSleeper(Replay* replay) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    sched_param param{};
    param.sched_priority = realtime::kPriority;
    sched_setscheduler(0, SCHED_FIFO, &param);
    mlockall(MCL_CURRENT | MCL_FUTURE);
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    for (uint32_t i = 0; i < replay->count; ++i) {
        const uint64_t deadline = MonotonicNanos() + uint64_t{replay->waits[i].micros} * 1000u;
        const timespec until{static_cast<time_t>(deadline / 1000000000u),
                             static_cast<long>(deadline % 1000000000u)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        replay->overNanos[i] = static_cast<int64_t>(MonotonicNanos() - deadline);
    }
    _exit(0);
}

RunRecord RunOnce(TimedBoard& timed, bool realClock, const std::function<void()>& operation,
                  const std::string& files) {
    if (realClock)
        clockctl::UseRealClock();
    else
        clockctl::UseVirtualClock();
    // Attached anew, so that the guard starts as in a program's first command, and watches on
    // the real clock.
    portio::DetachAllPorts();
    portio::AttachPort(0x378, &kTimedDevice, &timed);
    timed.chip.NewChip(board::ChipType::GAL22V10);
    timed.chip.ResetRecords();
    // Touched now, so that no page of the record is first faulted inside a wait.
    timed.nanos.assign(kMostAccesses, 0);
    timed.powered.assign(kMostAccesses, 0);
    timed.nanos.clear();
    timed.powered.clear();
    OpenPortTrace(files + "/port.trace");
    OpenWaveform(files + "/lines.vcd", "timing_bench", clockctl::PeekMicros(), nullptr);
    {
        // One command, as a message of the window is: the board put to rest, then the check
        // and the operation.
        const PortCommand command;
        TurnOff();
        operation();
    }
    ClosePortTrace();
    CloseWaveform();
    RunRecord r;
    r.nanos = timed.nanos;
    r.powered = timed.powered;
    r.pulses = timed.chip.Pulses();
    return r;
}

// Every figure of one case, gathered over its runs.
struct Figures {
    std::vector<double> powered, sleeperPowered, rest, sleeperRest; // one per wait, us
    double gapPoweredWorst = 0;
    double pulseOverUs = 0;
    bool comparable = true; // the runs on the two clocks made the same accesses
};

void Measure(const std::function<void()>& operation, const std::string& files, Figures* f) {
    TimedBoard timed;
    std::filesystem::remove(files + "/bench.chip");
    std::string error;
    if (!timed.chip.UseChipFile(files + "/bench.chip", &error)) {
        f->comparable = false;
        return;
    }
    lpt = 0;
    lptport[0] = 0x378;
    lptport[1] = lptport[2] = 0;
    gal = GAL22V10;

    const RunRecord exact = RunOnce(timed, false, operation, files);
    // The waits, in their order, for the sleeper: a gap of whole milliseconds on the virtual
    // clock (which adds only microseconds of readings to a Delay).
    auto* replay = static_cast<Replay*>(
        mmap(nullptr, sizeof(Replay), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (replay == MAP_FAILED) {
        f->comparable = false;
        return;
    }
    replay->count = 0;
    for (size_t i = 1; i < exact.nanos.size() && replay->count < kMostWaits; ++i) {
        const uint64_t ms = (exact.nanos[i] - exact.nanos[i - 1]) / 1000000u;
        if (ms > 0)
            replay->waits[replay->count++] =
                Wait{static_cast<uint32_t>(ms * 1000u), exact.powered[i - 1] != 0};
    }
    const pid_t sleeper = StartSleeper(replay);
    const RunRecord real = RunOnce(timed, true, operation, files);
    if (sleeper > 0) waitpid(sleeper, nullptr, 0);
    const uint64_t monotonicOrigin = MonotonicNanos() - clockctl::PeekNanos();
    portio::DetachAllPorts();
    clockctl::UseVirtualClock();

    if (exact.nanos.size() != real.nanos.size() || real.nanos.size() < 2 ||
        exact.pulses.size() != real.pulses.size() || exact.powered != real.powered) {
        f->comparable = false;
        munmap(replay, sizeof(Replay));
        return;
    }
    // With TIMING_BENCH_DETAIL set, every gap over that many microseconds is told with its
    // CLOCK_MONOTONIC end, to be found in a kernel trace (ftrace with trace_clock mono).
    const char* detail = std::getenv("TIMING_BENCH_DETAIL");
    const double detailOver = detail ? std::atof(detail) : 0;
    for (size_t i = 1; i < real.nanos.size(); ++i) {
        const uint64_t mandatedMs = (exact.nanos[i] - exact.nanos[i - 1]) / 1000000u;
        const double gapUs = static_cast<double>(real.nanos[i] - real.nanos[i - 1]) / 1000.0;
        const double over = gapUs - static_cast<double>(mandatedMs) * 1000.0 - kTimerCountMicros;
        const bool powered = real.powered[i - 1] != 0;
        if (detail && over > detailOver)
            std::fprintf(stderr, "gap %zu of %zu: %s, %llu ms asked, %.1f us over, ends at %.6f\n",
                         i, real.nanos.size(), powered ? "powered" : "at rest",
                         static_cast<unsigned long long>(mandatedMs), over,
                         static_cast<double>(monotonicOrigin + real.nanos[i]) / 1e9);
        if (powered) f->gapPoweredWorst = std::max(f->gapPoweredWorst, over);
        if (mandatedMs > 0) (powered ? f->powered : f->rest).push_back(over);
    }
    for (uint32_t i = 0; i < replay->count; ++i)
        (replay->waits[i].powered ? f->sleeperPowered : f->sleeperRest)
            .push_back(static_cast<double>(replay->overNanos[i]) / 1000.0);
    munmap(replay, sizeof(Replay));
    // Programming and erase pulses: P/V high and VPP on, powered; asked in whole milliseconds.
    for (size_t k = 0; k < real.pulses.size(); ++k) {
        const board::Pulse& p = real.pulses[k];
        if (!(p.pv && p.vpp && p.powered)) continue;
        const uint64_t askedUs = exact.pulses[k].widthMicros / 1000u * 1000u;
        f->pulseOverUs = std::max(f->pulseOverUs, static_cast<double>(p.widthMicros) -
                                                      static_cast<double>(askedUs));
    }
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// Processes that load the machine for as long as the object lives, with ordinary scheduling:
// spinners, and writers that write a megabyte to a file of their own and sync it, over and
// over. Each dies with the benchmark should it end early.
class Load {
  public:
    Load(int spinners, int writers, const std::string& dir) {
        for (int i = 0; i < spinners + writers; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (i < spinners) Spin();
                Write(dir + "/load" + std::to_string(i));
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Load() {
        for (const pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            waitpid(pid, nullptr, 0);
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

  private:
    [[noreturn]] static void Spin() {
        volatile uint64_t spin = 0;
        for (;;)
            spin = spin + 1;
    }
    [[noreturn]] static void Write(const std::string& path) {
        static char block[1 << 20];
        for (size_t i = 0; i < sizeof block; ++i)
            block[i] = static_cast<char>(i * 7);
        for (;;) {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) _exit(1);
            for (int k = 0; k < 16; ++k)
                if (write(fd, block, sizeof block) < 0) break;
            fsync(fd);
            close(fd);
        }
    }
    std::vector<pid_t> pids_;
};

int Processors() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

// The recording files, the chip file and the writers' files: a folder on the disk (not tmpfs,
// when TMPDIR is one), kept for the run.
std::string Folder() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TIMING_BENCH_DIR");
        std::string pattern =
            std::string(tmp && *tmp ? tmp : std::filesystem::temp_directory_path().c_str()) +
            "/timing_bench.XXXXXX";
        const char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

// The parameter dialog confirmed with the widths the signature gives.
void ConfirmParameters() {
    RegisterResources();
    engine::SetDialogResponder(kProgramDialog, [](HWND dlg) { engine::UserClick(dlg, IDOK); });
}

bool Within(double program, double sleeper, double factor, double plus) {
    return program <= factor * sleeper + plus;
}

// Argument: the load (0 idle, 1 twice the processors spinning, 2 those and two disk writers).
void Report(benchmark::State& state, const std::function<void()>& operation) {
    ConfirmParameters();
    EnableGuard(true);
    const int load = static_cast<int>(state.range(0));
    realtime::Want(true);
    Figures f;
    {
        const Load loaders(load >= 1 ? 2 * Processors() : 0, load >= 2 ? 2 : 0, Folder());
        for (auto _ : state)
            Measure(operation, Folder(), &f);
    }
    realtime::Want(false);
    EnableGuard(false);
    if (!f.comparable) {
        state.SkipWithError("the runs on the two clocks made different accesses");
        return;
    }
    const double pm = Percentile(f.powered, 0.5), pw = Percentile(f.powered, 1.0);
    const double sm = Percentile(f.sleeperPowered, 0.5), sw = Percentile(f.sleeperPowered, 1.0);
    const double rm = Percentile(f.rest, 0.5), rw = Percentile(f.rest, 1.0);
    const double srm = Percentile(f.sleeperRest, 0.5), srw = Percentile(f.sleeperRest, 1.0);
    state.counters["powered_median_us"] = pm;
    state.counters["powered_worst_us"] = pw;
    state.counters["sleeper_powered_median_us"] = sm;
    state.counters["sleeper_powered_worst_us"] = sw;
    state.counters["rest_median_us"] = rm;
    state.counters["rest_worst_us"] = rw;
    state.counters["sleeper_rest_median_us"] = srm;
    state.counters["sleeper_rest_worst_us"] = srw;
    state.counters["gap_powered_worst_us"] = f.gapPoweredWorst;
    state.counters["pulse_over_worst_us"] = f.pulseOverUs;
    state.counters["meets_target"] = Within(pw, sw, 2, 100) && Within(pm, sm, 1.5, 50) &&
                                     Within(rw, srw, 2, 100) && Within(rm, srm, 1.5, 50);
    state.SetLabel(realtime::Describe(realtime::LastGot()));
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
    b->ArgNames({"load"});
    for (int load : {0, 1, 2})
        b->Args({load});
    b->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_WriteGAL)->Apply(Cases);
BENCHMARK(BM_ReadGAL)->Apply(Cases);
BENCHMARK(BM_EraseAll)->Apply(Cases);

} // namespace
