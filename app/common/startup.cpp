// Start-up shared by both programs: options, clock, port devices and the signal handling (the
// window registers its dialogs' resources itself). A signal only sets a flag
// (RequestInterrupt); the clock and port calls of the running operation poll it and run the
// hook below in normal context, so the board is powered down (VPP off before VCC) by the
// system's own TurnOff before the program ends.
#include "app/common/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <utility>

#include "app/common/adapter_settings.h"
#include "app/common/board_attach.h"
#include "app/common/program_version.h"
#include "board/faults.h"
#include "device/device.h"
#include "port/clock.h"
#include "port/guard.h"
#include "port/interrupt.h"
#include "port/adapters.h"
#include "port/io.h"
#include "port/ports.h"
#include "port/realtime.h"
#include "platform/shell.h"
#include "port/trace.h"
#include "port/vcd.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"

namespace startup {
namespace {

volatile std::sig_atomic_t lastSignal = 0;
StartOptions started; // the options of the emulated board, for a batch's next chips

// The chip file of a batch's chip `number`: --chip with %n replaced.
std::string ChipFileOf(const StartOptions& options, int number) {
    std::string name = options.chipFile;
    for (size_t at; (at = name.find("%n")) != std::string::npos;)
        name.replace(at, 2, std::to_string(number));
    return name;
}
void (*interruptCleanup)(int) = nullptr;

void OnSignal(int signal) {
    lastSignal = signal;
    RequestInterrupt();
}

// Runs once, from the first clock or port call after the signal (or from a program's own
// PollInterrupt while it waits for input).
void OnInterrupt() {
    const int signal = lastSignal ? static_cast<int>(lastSignal) : SIGINT;
    // The signal may come in the middle of a programming or erase pulse; the power-down waits
    // 100 ms before it switches VPP off, which would stretch that pulse. VPP goes off at once,
    // so the interrupted step stays undone; STB is left as it is, so no pulse ends.
    SetVPP(0);
    TurnOff();
    ClosePortTrace();
    CloseWaveform();
    portio::DetachAllPorts();
    if (interruptCleanup) interruptCleanup(signal);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(128 + signal);
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a program waiting for a line of input sees EINTR and polls at once.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal or a lost ssh session (SIGHUP) and Ctrl-\ (SIGQUIT) would otherwise
    // end the program with the chip still powered.
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);
    // A trace or VCD file on a pipe whose reader has gone fails its write with EPIPE, told
    // like any lost trace, instead of ending the program in the middle of an operation.
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
    SetInterruptHook(OnInterrupt);
    InstallStopHandlers();
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    return a == b || std::filesystem::equivalent(a, b, ec);
}

// "SPEC@K": the fault of one insertion of a batch; K is 0 for a fault of the whole run.
bool SplitInsertion(const std::string& given, std::string* spec, int* insertion,
                    std::string* error) {
    const size_t at = given.rfind('@');
    *spec = given.substr(0, at);
    *insertion = 0;
    if (at == std::string::npos) return true;
    const std::string k = given.substr(at + 1);
    char* end = nullptr;
    const long value = std::strtol(k.c_str(), &end, 10);
    if (k.empty() || *end || value < 1 || value > 1000000) {
        *error = "--fault " + given + ": after @ give the chip's turn in the batch, 1 or more";
        return false;
    }
    *insertion = static_cast<int>(value);
    return true;
}

// The faults of the run, and those of the batch's `insertion`-th chip (0: none of those).
bool ParseFaults(const StartOptions& options, board::Faults* faults, std::string* error,
                 int insertion = 0) {
    for (const std::string& given : options.faults) {
        std::string spec;
        int k = 0;
        if (!SplitInsertion(given, &spec, &k, error)) return false;
        board::Faults scratch;
        if (!board::AddFault(spec, k == 0 || k == insertion ? faults : &scratch, error))
            return false;
    }
    if (!options.faultSeed.empty()) {
        char* end = nullptr;
        errno = 0;
        const unsigned long long seed = std::strtoull(options.faultSeed.c_str(), &end, 10);
        if (*end != '\0' || errno != 0 || options.faultSeed[0] == '-') {
            *error = "--fault-seed " + options.faultSeed + ": give a whole number";
            return false;
        }
        faults->seed = seed;
    }
    // Each chip of a batch has weak cells of its own: the K-th chip's seed is K - 1 past the
    // run's, so the first chip repeats a run of one.
    if (insertion > 1) faults->seed += static_cast<uint64_t>(insertion - 1);
    return true;
}

// An adapter stands in for the parallel ports, at LPT1 0x378; nothing else is attached.
bool AttachAdapter(const AdapterChoice& adapter, std::string* error) {
    constexpr uint16_t kBase = 0x378;
    if (adapter.kind == AdapterChoice::Ftdi) {
        portio::AttachPort(kBase, &kFtdiPort, MakeFtdiContext(adapter.serial, kBase));
    } else {
        GpioLines lines;
        if (!ReadGpioLines(&lines, error)) return false;
        portio::AttachPort(kBase, &kGpioPort, MakeGpioContext(lines, kBase));
    }
    const uint16_t table[3] = {kBase, 0, 0};
    SetPrinterPortTable(table);
    portio::AllowDirectPorts(false);
    return true;
}

} // namespace

const struct option kStartLongOptions[kStartOptionCount + 1] = {
    {"virtual", required_argument, nullptr, kStartVirtual},
    {"chip", required_argument, nullptr, kStartChip},
    {"trace", required_argument, nullptr, kStartTrace},
    {"vcd", required_argument, nullptr, kStartVcd},
    {"real-time", no_argument, nullptr, kStartRealTime},
    {"fault", required_argument, nullptr, kStartFault},
    {"fault-seed", required_argument, nullptr, kStartFaultSeed},
    {"via", required_argument, nullptr, kStartVia},
    {nullptr, 0, nullptr, 0},
};

OptionResult ApplyStartOption(int id, const char* value, StartOptions* options,
                              std::string* error) {
    std::string* target = nullptr;
    switch (id) {
    case kStartVirtual:
        target = &options->virtualType;
        break;
    case kStartChip:
        target = &options->chipFile;
        break;
    case kStartTrace:
        target = &options->traceFile;
        break;
    case kStartVcd:
        target = &options->vcdFile;
        break;
    case kStartRealTime:
        options->realTime = true;
        return OptionResult::Taken;
    case kStartFault:
        options->faults.emplace_back();
        target = &options->faults.back();
        break;
    case kStartFaultSeed:
        target = &options->faultSeed;
        break;
    case kStartVia:
        target = &options->via;
        break;
    default:
        return OptionResult::NotMine;
    }
    std::string name;
    for (int k = 0; k < kStartOptionCount; ++k)
        if (kStartLongOptions[k].val == id) name = std::string("--") + kStartLongOptions[k].name;
    if (!value || !*value) {
        if (id == kStartFault) options->faults.pop_back();
        *error = name + " needs a value; an empty one is refused";
        return OptionResult::Error;
    }
    // "-" means standard input or output to every other tool; standard output carries the
    // command's results, so the recorders and the chip take files only.
    const bool file = target == &options->chipFile || target == &options->traceFile ||
                      target == &options->vcdFile;
    if (file && std::string_view(value) == "-") {
        *error = name + " -: give a file name (./- for a file named -); standard input and "
                        "output are not for " + name.substr(2);
        return OptionResult::Error;
    }
    *target = value;
    return OptionResult::Taken;
}

std::string TypeNames() {
    std::string names;
    for (int t = 1; t < 7; ++t) {
        if (!names.empty()) names += ' ';
        names += galinfo[t].name;
    }
    return names;
}

int TypeOfName(std::string_view name) {
    for (int t = 1; t < 7; ++t) {
        const char* known = galinfo[t].name;
        if (std::strlen(known) == name.size() && strncasecmp(known, name.data(), name.size()) == 0)
            return t;
    }
    return 0;
}

bool CheckStartOptions(const StartOptions& options, std::string* error) {
    if (!options.virtualType.empty() && TypeOfName(options.virtualType) == 0) {
        *error = "--virtual " + options.virtualType + ": unknown type (known: " + TypeNames() + ")";
        return false;
    }
    if (!options.chipFile.empty() && options.virtualType.empty()) {
        *error = "--chip needs --virtual TYPE";
        return false;
    }
    if (options.realTime && options.virtualType.empty()) {
        *error = "--real-time needs --virtual TYPE";
        return false;
    }
    // A fault is the emulated board's; a real port never gets one.
    if ((!options.faults.empty() || !options.faultSeed.empty()) && options.virtualType.empty()) {
        *error = std::string(options.faults.empty() ? "--fault-seed" : "--fault") +
                 " needs --virtual TYPE: faults are the emulated board's";
        return false;
    }
    if (!options.via.empty() && options.virtualType.empty()) {
        *error = "--via needs --virtual TYPE: it puts the emulated board behind an adapter's model";
        return false;
    }
    AdapterChoice via;
    if (!options.via.empty() && (!ParseAdapter(options.via, &via) || !via.serial.empty() ||
                                 via.kind == AdapterChoice::Parport)) {
        *error = "--via " + options.via + ": give ftdi or gpio";
        return false;
    }
    board::Faults faults;
    if (!ParseFaults(options, &faults, error)) return false;
    // The trace and the VCD file are created empty: one of them on the chip file, or on each
    // other, would destroy what is there.
    const std::pair<const char*, const std::string*> files[] = {{"--chip", &options.chipFile},
                                                                {"--trace", &options.traceFile},
                                                                {"--vcd", &options.vcdFile}};
    for (size_t i = 0; i < std::size(files); ++i)
        for (size_t j = i + 1; j < std::size(files); ++j)
            if (SameFile(*files[i].second, *files[j].second)) {
                *error = std::string(files[i].first) + " and " + files[j].first +
                         " name the same file " + *files[j].second;
                return false;
            }
    for (const auto& [option, file] : files)
        for (const std::string& used : options.commandFiles)
            if (SameFile(*file, used)) {
                *error = std::string(option) + " " + *file + " is also the command's file " + used +
                         ": one would destroy the other";
                return false;
            }
    return true;
}

namespace {
// "morvenix-cli 0.31", as --version prints it.
std::string ProgramNameAndVersion() {
    char path[4096] = "";
    GetModuleFileName(0, path, sizeof path);
    const char* slash = std::strrchr(path, '/');
    return std::string(slash ? slash + 1 : path) + " " + ProgramVersion();
}
} // namespace

void OpenMissingStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

bool Start(const StartOptions& options, std::string* error) {
    if (!CheckStartOptions(options, error)) return false;
    const bool emulated = !options.virtualType.empty();
    std::string faultNote;
    std::vector<WaveformStuck> stuckLines;

    if (emulated && !options.realTime)
        clockctl::UseVirtualClock();
    else
        clockctl::UseRealClock();
    // Where waits take their real time and a port is driven, the operations ask for real-time
    // priority, so that a busy machine does not stretch their pulses.
    realtime::Want(!clockctl::IsVirtual() && !options.noPorts);

    static const uint16_t kNoPorts[3] = {0, 0, 0};
    if (options.noPorts) {
        SetPrinterPortTable(kNoPorts);
        portio::AllowDirectPorts(false);
    } else if (emulated) {
        // The emulated board alone, at LPT1 0x378, or in a bench's process at its port's
        // usual base; nothing real is touched.
        constexpr uint16_t kBases[3] = {0x378, 0x278, 0x3BC};
        const int bench = BenchPort();
        uint16_t table[3] = {0, 0, 0};
        table[bench ? bench - 1 : 0] = kBases[bench ? bench - 1 : 0];
        const GALTYPE type = static_cast<GALTYPE>(TypeOfName(options.virtualType));
        board::Faults faults;
        ParseFaults(options, &faults, error);
        AdapterChoice via;
        ParseAdapter(options.via.empty() ? "parport" : options.via, &via);
        started = options;
        if (!AttachEmulatedBoard(table[bench ? bench - 1 : 0], galinfo[type].name,
                                 ChipFileOf(options, 1), faults, via.kind, error))
            return false;
        faultNote = faults.Any() ? "emulated board faults: " + board::FaultsText(faults) : "";
        stuckLines = board::WaveformStuckLines(faults);
        SetPrinterPortTable(table);
        portio::AllowDirectPorts(false);
    } else {
        AdapterChoice adapter;
        if (!ChooseAdapter(options.adapter, &adapter, error)) return false;
        if (adapter.kind == AdapterChoice::Parport) {
            // MORVENIX_KERNEL_ROOT (not documented for users) puts a fake /sys, /proc and /dev
            // under the kernel's port list, so that tests can show what each missing piece
            // says.
            const char* root = std::getenv("MORVENIX_KERNEL_ROOT");
            UseKernelPorts(root && *root ? root : "/");
            portio::AllowDirectPorts(true);
        } else if (!AttachAdapter(adapter, error)) {
            return false;
        }
    }
    // The guard powers the board down should the program be killed or stopped with VPP on; it
    // watches the emulated board too, whose trace and waveform then show what it did.
    EnableGuard(!options.noPorts);

    // Both start at one time, so that a line in the trace and a change in the VCD file
    // carry the same time.
    clockctl::HoldPeek();
    bool opened = true;
    std::string reason;
    if (!options.traceFile.empty() && !OpenPortTrace(options.traceFile, &reason, faultNote)) {
        *error = "Cannot create the trace file " + options.traceFile + ": " + reason;
        opened = false;
    }
    if (opened && !options.vcdFile.empty())
        opened = OpenWaveform(options.vcdFile, ProgramNameAndVersion(), clockctl::PeekMicros(),
                              error, faultNote, stuckLines);
    clockctl::ReleasePeek();
    if (!opened) {
        ClosePortTrace();
        return false;
    }

    InstallSignalHandlers();
    return true;
}

bool InsertEmulatedChip(int number, int insertion, std::string* error) {
    if (started.virtualType.empty()) return true;
    board::Faults faults;
    if (!ParseFaults(started, &faults, error, insertion)) return false;
    return ReplaceEmulatedChip(ChipFileOf(started, number), faults, error);
}

int BenchPort() {
    const char* port = std::getenv("MORVENIX_BENCH_PORT");
    return port && port[0] >= '1' && port[0] <= '3' && !port[1] ? port[0] - '0' : 0;
}

void SetInterruptCleanup(void (*cleanup)(int signal)) {
    interruptCleanup = cleanup;
}

std::vector<std::string> FaultsOfTheRun() {
    std::vector<std::string> faults;
    for (const std::string& rule : EmulatedBoardRulesBroken())
        faults.push_back("the emulated board saw an electrical rule broken: " + rule);
    for (const std::string& error : {EmulatedBoardSaveError(), PortTraceError(), WaveformError()})
        if (!error.empty()) faults.push_back(error);
    return faults;
}

void Stop() {
    ClosePortTrace();
    CloseWaveform();
    portio::DetachAllPorts();
}

} // namespace startup
