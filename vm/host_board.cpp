// The ppdev requests QEMU's host parallel port makes, served from the emulated board. QEMU
// keeps its own copy of the data and control registers and drops a write of the value it last
// sent, so the board sees changes only; the board reacts to changes alone, so it does not
// care. A broken rule is kept with the trace line of the write that broke it and the time the
// bad state lasted (VPP on while VCC is off ends only with a later control write), because
// that duration is what a chip in the socket suffers.
#include "vm/host_board.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <linux/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "board/emulated_board.h"
#include "port/clock.h"
#include "port/trace.h"

namespace hostboard {

namespace {

struct KeptRule {
    size_t line;     // the trace line of the write that broke it; 0: the step began so
    uint64_t micros; // since the step began
    bool lasting;    // the rule leaves a bad state behind (VPP on while VCC is off)
    int64_t lasted;  // microseconds that state lasted; -1 while it still holds
    std::string text;
};

struct Step {
    std::string name;
    uint64_t startMicros = 0;
    size_t lines = 0; // trace lines written in this step
    uint8_t startData = 0, startControl = 0;
    std::vector<KeptRule> rules;
};

Settings settings;
std::unique_ptr<board::EmulatedBoard> theBoard;
Step step;
size_t rulesSeen = 0; // of the board's list, those already kept
struct FileStamp {
    ino_t inode = 0;
    struct timespec time {};
    bool operator==(const FileStamp& o) const {
        return inode == o.inode && time.tv_sec == o.time.tv_sec && time.tv_nsec == o.time.tv_nsec;
    }
};
FileStamp stepFileStamp; // of the step file last read
// The requests served, counted for the log: what QEMU really issues is worth seeing.
struct Request {
    unsigned long code;
    const char* name;
};
constexpr Request kRequests[] = {
    {PPCLAIM, "PPCLAIM"},       {PPRELEASE, "PPRELEASE"}, {PPEXCL, "PPEXCL"},
    {PPYIELD, "PPYIELD"},       {PPWDATA, "PPWDATA"},     {PPWCONTROL, "PPWCONTROL"},
    {PPFCONTROL, "PPFCONTROL"}, {PPRDATA, "PPRDATA"},     {PPRSTATUS, "PPRSTATUS"},
    {PPRCONTROL, "PPRCONTROL"}, {PPDATADIR, "PPDATADIR"}, {PPSETMODE, "PPSETMODE"},
    {PPNEGOT, "PPNEGOT"},       {PPGETMODE, "PPGETMODE"}, {PPGETMODES, "PPGETMODES"},
};
size_t served[std::size(kRequests)];

void Count(unsigned long request) {
    for (size_t i = 0; i < std::size(kRequests); ++i)
        if (kRequests[i].code == request) ++served[i];
}

void LogServed() {
    std::string text;
    for (size_t i = 0; i < std::size(kRequests); ++i)
        if (served[i])
            text += std::string(" ") + kRequests[i].name + " " + std::to_string(served[i]);
    std::fprintf(stderr, "vmboard: requests served:%s\n", text.empty() ? " none" : text.c_str());
}

int mode = IEEE1284_MODE_COMPAT;
int direction = 0; // PPDATADIR: nonzero while the data lines are inputs

bool VppWithoutVcc(const board::Lines& l) {
    return l.vpp && !l.vcc;
}

uint64_t StepMicros() {
    return clockctl::PeekMicros() - step.startMicros;
}

void Trace(bool write, uint16_t offset, uint8_t value) {
    TracePortAccess(write, static_cast<uint16_t>(settings.base + offset), value);
    ++step.lines;
}

void WriteRules() {
    if (settings.outputDir.empty() || step.name.empty()) return;
    const std::string path = settings.outputDir + "/host-" + step.name + ".rules";
    FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "vmboard: cannot write %s\n", path.c_str());
        return;
    }
    std::fprintf(out, "start %02X %02X\n", step.startData, step.startControl);
    for (const KeptRule& r : step.rules) {
        const std::string lasted = !r.lasting     ? "-"
                                   : r.lasted < 0 ? "open"
                                                  : std::to_string(r.lasted);
        std::fprintf(out, "rule %zu %llu %s %s\n", r.line,
                     static_cast<unsigned long long>(r.micros), lasted.c_str(), r.text.c_str());
    }
    std::fprintf(out, "end %02X %02X\n", theBoard->DataRegister(), theBoard->ControlRegister());
    std::fclose(out);
}

void BeginStep(const std::string& name) {
    WriteRules();
    ClosePortTrace();
    bool inherited = false;
    for (const KeptRule& r : step.rules)
        inherited = inherited || (r.lasting && r.lasted < 0);
    step = Step{
        name, clockctl::PeekMicros(), 0, theBoard->DataRegister(), theBoard->ControlRegister(), {}};
    // A bad state that a rule broken before left behind goes on hurting the chip in this step:
    // it is this step's to report too, until the write that ends it.
    if (inherited)
        step.rules.push_back({0, 0, true, -1,
                              std::string(board::RuleName(board::Rule::VppWithoutVcc)) +
                                  ": left so by the step before"});
    if (!settings.outputDir.empty()) {
        const std::string path = settings.outputDir + "/host-" + name + ".trace";
        if (!OpenPortTrace(path)) std::fprintf(stderr, "vmboard: cannot create %s\n", path.c_str());
    }
}

// A new step begins when the step file is replaced (a new file renamed over it: a new inode,
// which a file system's coarse modification times could not tell apart within milliseconds)
// with another name in it.
void FollowStepFile() {
    if (settings.stepFile.empty()) return;
    struct stat st {};
    if (stat(settings.stepFile.c_str(), &st) != 0) return;
    const FileStamp stamp{st.st_ino, st.st_mtim};
    if (stamp == stepFileStamp) return;
    stepFileStamp = stamp;
    char name[64] = {};
    FILE* in = std::fopen(settings.stepFile.c_str(), "r");
    if (!in) return;
    const bool read = std::fscanf(in, "%63s", name) == 1;
    std::fclose(in);
    if (read && name != step.name) BeginStep(name);
}

// Keeps the rules the last write broke and ends the bad states it ended.
void AfterWrite() {
    const board::Lines lines = theBoard->CurrentLines();
    const uint64_t now = StepMicros();
    for (KeptRule& r : step.rules)
        if (r.lasting && r.lasted < 0 && !VppWithoutVcc(lines))
            r.lasted = static_cast<int64_t>(now - r.micros);
    const auto& rules = theBoard->Rules();
    for (; rulesSeen < rules.size(); ++rulesSeen) {
        const board::BrokenRule& b = rules[rulesSeen];
        const bool lasting =
            (b.rule == board::Rule::VppWithoutVcc || b.rule == board::Rule::VccOffUnderVpp) &&
            VppWithoutVcc(lines);
        step.rules.push_back(
            {step.lines, now, lasting, -1, std::string(board::RuleName(b.rule)) + ": " + b.detail});
    }
}

void WriteData(uint8_t value) {
    theBoard->WriteData(value);
    Trace(true, 0, value);
    AfterWrite();
}

void WriteControl(uint8_t value) {
    theBoard->WriteControl(value);
    Trace(true, 2, value);
    AfterWrite();
}

// The data lines read back what drives them: the port's own latch, or with the direction
// reversed the board, which drives none of them (they float high).
uint8_t ReadData() {
    return direction ? 0xFF : theBoard->DataRegister();
}

template <typename T> T& As(void* argument) {
    return *static_cast<T*>(argument);
}

} // namespace

Settings SettingsFromEnvironment() {
    Settings s;
    auto take = [](const char* name, std::string& into) {
        if (const char* value = std::getenv(name)) into = value;
    };
    take("MORVENIX_VMBOARD_TYPE", s.chipType);
    take("MORVENIX_VMBOARD_CHIP", s.chipFile);
    take("MORVENIX_VMBOARD_DIR", s.outputDir);
    take("MORVENIX_VMBOARD_STEP", s.stepFile);
    return s;
}

bool Start(const Settings& wanted, std::string* error) {
    settings = wanted;
    const auto type = board::ParseChipType(settings.chipType);
    if (!type) {
        *error = "unknown chip type " + settings.chipType + "; give one of " +
                 std::string(board::ChipTypeNameList());
        return false;
    }
    clockctl::UseRealClock();
    theBoard = std::make_unique<board::EmulatedBoard>(*type);
    if (!settings.chipFile.empty() && !theBoard->UseChipFile(settings.chipFile, error)) {
        theBoard.reset();
        return false;
    }
    rulesSeen = 0;
    std::fill(std::begin(served), std::end(served), 0);
    stepFileStamp = {};
    step = Step{};
    BeginStep("probe");
    FollowStepFile();
    return true;
}

bool Started() {
    return theBoard != nullptr;
}

int Serve(unsigned long request, void* argument) {
    if (!theBoard) return ENODEV;
    FollowStepFile();
    Count(request);
    switch (request) {
    case PPCLAIM:
    case PPRELEASE:
    case PPEXCL:
    case PPYIELD:
        return 0;
    case PPWDATA:
        WriteData(As<uint8_t>(argument));
        return 0;
    case PPWCONTROL:
        WriteControl(As<uint8_t>(argument));
        return 0;
    case PPFCONTROL: {
        const auto& frob = As<ppdev_frob_struct>(argument);
        WriteControl(static_cast<uint8_t>((theBoard->ControlRegister() & ~frob.mask) ^ frob.val));
        return 0;
    }
    case PPRDATA:
        As<uint8_t>(argument) = ReadData();
        Trace(false, 0, As<uint8_t>(argument));
        return 0;
    case PPRSTATUS:
        As<uint8_t>(argument) = theBoard->ReadStatus();
        Trace(false, 1, As<uint8_t>(argument));
        return 0;
    case PPRCONTROL:
        As<uint8_t>(argument) = theBoard->ControlRegister();
        Trace(false, 2, As<uint8_t>(argument));
        return 0;
    case PPDATADIR:
        direction = As<int>(argument);
        return 0;
    case PPSETMODE:
    case PPNEGOT:
        mode = As<int>(argument);
        return 0;
    case PPGETMODE:
        As<int>(argument) = mode;
        return 0;
    case PPGETMODES:
        As<unsigned int>(argument) = PARPORT_MODE_PCSPP;
        return 0;
    default:
        std::fprintf(stderr, "vmboard: ppdev request 0x%lx is not served\n", request);
        return ENOTTY;
    }
}

void Stop() {
    if (!theBoard || step.name.empty()) return;
    LogServed();
    WriteRules();
    ClosePortTrace();
    step.name.clear();
}

} // namespace hostboard
