// morvenix: the main window on the desktop. It takes the options that choose the hardware and
// what is recorded of it (--virtual, --chip, --real-time, --via, --fault, --trace, --vcd) and
// --help and --version, sets up the ports like morvenix-cli, puts the Qt view under the dialog
// engine and runs the system's entry point; the program ends when the main window does. Qt's own
// command-line options are not taken: Qt sees only the program name.
#include <getopt.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/common/pal_dump_load.h"
#include "app/common/program_version.h"
#include "app/common/startup.h"
#include "app/window/verify_details.h"
#include "asm/jedec_output.h"
#include "jedec/jedec_file.h"
#include "device/device.h"
#include "device/globals.h"
#include "port/interrupt.h"
#include "port/ports.h"
#include "port/realtime.h"
#include "notice/program.h"
#include "platform/profile.h"
#include "platform/qt/qt_program.h"
#include "ui/dialogs.h"
#include "ui/window_face.h"
#include "session/type_setting.h"

// A sanitizer build of the desktop program checks for no leaks at exit. What that check finds
// are blocks the desktop's libraries keep until the process ends (fontconfig's caches, D-Bus,
// GLib under a GTK platform theme), which differ from desktop to desktop; matching them against
// suppressions and symbolising them made every exit linger and print a report. The program's
// own code is leak-checked by the Qt suites, which run the same windows.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}

namespace {

constexpr const char* kUsage =
    "usage: morvenix [options]\n"
    "The desktop window of Morvenix: read, write, verify and erase GAL and SPLD chips on a\n"
    "programmer board at a parallel port, and load, edit and save their JEDEC fuse maps.\n"
    "\n"
    "options:\n"
    "  --virtual TYPE  the emulated programmer board, with a chip of TYPE in its socket,\n"
    "                  in place of a parallel port; TYPE is one of\n"
    "                  %s\n"
    "  --chip FILE     with --virtual: keeps the emulated chip in FILE between runs\n"
    "  --real-time     with --virtual: pulses and waits take their real time\n"
    "  --via ADAPTER   with --virtual: the board behind the ftdi or gpio adapter's model\n"
    "  --fault SPEC    with --virtual: a fault of the board or the socket, given again\n"
    "                  for more: LINE=0 or LINE=1 (VCC VPP PV STB SCLK SDIN SDOUT\n"
    "                  ROW0..ROW5 stuck at the chip), weak=P (a cell stays erased with\n"
    "                  probability P, 0 < P <= 1), empty or reversed\n"
    "  --fault-seed N  with --virtual: the weak cells' choice (default 1)\n"
    "  --trace FILE    write every parallel-port register access to FILE\n"
    "  --vcd FILE      write the programmer's lines to FILE as a Value Change Dump\n"
    "  -h, --help      this text\n"
    "  --version       the version\n"
    "The settings (port, type, window place, folder of the last file) are in %s.\n";

void Usage() {
    std::printf(kUsage, startup::TypeNames().c_str(), ProfilePath().c_str());
}

enum class Parsed { Run, Help, Version, Error };

Parsed ParseCommandLine(int argc, char** argv, startup::StartOptions* options, std::string* error) {
    // The start options are the ones morvenix-cli takes, from the one table both share.
    enum { kVersion = 1 };
    std::vector<option> longOptions;
    longOptions.insert(longOptions.end(), startup::kStartLongOptions,
                       startup::kStartLongOptions + startup::kStartOptionCount);
    longOptions.push_back({"help", no_argument, nullptr, 'h'});
    longOptions.push_back({"version", no_argument, nullptr, kVersion});
    longOptions.push_back({nullptr, 0, nullptr, 0});
    opterr = 0; // the messages are ours, each with the way to the help
    optind = 1;
    Parsed parsed = Parsed::Run;
    for (;;) {
        const int previous = optind;
        const int c = getopt_long(argc, argv, ":h", longOptions.data(), nullptr);
        if (c == -1) break;
        const char* word = argv[previous < argc ? previous : argc - 1];
        switch (c) {
        case 'h':
            parsed = Parsed::Help;
            break;
        case kVersion:
            if (parsed == Parsed::Run) parsed = Parsed::Version;
            break;
        case ':':
            *error = std::string(word) + " needs a value";
            return Parsed::Error;
        default:
            switch (startup::ApplyStartOption(c, optarg, options, error)) {
            case startup::OptionResult::Taken:
                break;
            case startup::OptionResult::Error:
                return Parsed::Error;
            case startup::OptionResult::NotMine:
                *error = std::string("unknown option ") + word;
                return Parsed::Error;
            }
        }
    }
    if (optind < argc) {
        *error = std::string("unexpected argument ") + argv[optind] +
                 " (the window opens its files from File, Load JEDEC)";
        return Parsed::Error;
    }
    if (parsed != Parsed::Run) return parsed;
    return startup::CheckStartOptions(*options, error) ? Parsed::Run : Parsed::Error;
}

// A rule the emulated board saw broken, a lost chip file or trace: faults worth telling.
int ReportFaults() {
    const std::vector<std::string> faults = startup::FaultsOfTheRun();
    for (const std::string& fault : faults)
        std::fprintf(stderr, "morvenix: %s\n", fault.c_str());
    return static_cast<int>(faults.size());
}

void OnScheduling(const realtime::Got& got) {
    if (got.way == realtime::Way::None)
        std::fprintf(stderr, "morvenix: %s\n", realtime::kFallbackText);
}

void OnInterrupted(int signal) {
    ReportFaults();
    std::fprintf(stderr, "morvenix: %s; %s\n", signal == SIGTERM ? "terminated" : "interrupted",
                 BoardAfterInterrupt());
}

// Whether the profile takes a write: the port index the window writes at start anyway, with
// the value it holds (or its default).
bool ProfileTakesWrites() {
    char port[16];
    GetProfileString(progname, "Port", "1", port, sizeof port);
    return WriteProfileString(progname, "Port", port) != FALSE;
}

} // namespace

int main(int argc, char** argv) {
    startup::OpenMissingStandardDescriptors();
    startup::StartOptions options;
    std::string error;
    switch (ParseCommandLine(argc, argv, &options, &error)) {
    case Parsed::Error:
        std::fprintf(stderr, "morvenix: %s\ntry 'morvenix --help'\n", error.c_str());
        return 2;
    case Parsed::Help:
        Usage();
        return 0;
    case Parsed::Version:
        std::printf("morvenix %s\n", startup::ProgramVersion().c_str());
        return 0;
    case Parsed::Run:
        break;
    }

    qtview::QtProgram program(argv[0]);
    InstallWindowFace(); // messages in boxes, the editor's caret, the wait cursor
    InstallSourceTranslator(assembler::SourceToJEDEC); // Load JEDEC opens .pld sources too
    InstallDumpConverter(paldump::AskAndConvert);      // and converts a PAL's dump
    fusereport::InstallVerifyDetails(); // the fuses of a failed verify, in its box

    startup::SetInterruptCleanup(OnInterrupted);
    realtime::SetNotice(OnScheduling);
    if (!startup::Start(options, &error)) {
        std::fprintf(stderr, "morvenix: %s\n", error.c_str());
        return 1;
    }
    std::string note; // for the status line, when the window opens
    if (!options.virtualType.empty()) {
        std::fprintf(stderr, "morvenix: the emulated board with a %s is on LPT1 (0378)%s\n",
                     options.virtualType.c_str(),
                     options.chipFile.empty() ? "" : (", chip file " + options.chipFile).c_str());
        // The chip in the emulated socket is the type to work on: the main window selects the
        // type stored as its last choice, so this one is stored first.
        const int type = startup::TypeOfName(options.virtualType);
        // A profile that takes no writes still leaves the type selected, for this run.
        if (type != 0 && !WriteProfileString(progname, "Type", galinfo[type].name))
            StartWithType(type);
    } else {
        const uint16_t* ports = PrinterPortTable();
        if (ports[0] == 0 && ports[1] == 0 && ports[2] == 0) {
            std::fprintf(stderr,
                         "morvenix: the kernel lists no parallel port (/sys/bus/parport/devices): "
                         "is the module parport_pc loaded? The port list stays empty unless "
                         "LPT1, LPT2 or LPT3 is set in the [Morvenix] section of %s.\n",
                         ProfilePath().c_str());
            // The status line is as wide as the window: the reason and both ways out, short.
            note = "No parallel port: modprobe parport_pc ppdev, or --virtual TYPE";
        }
    }
    if (!ProfileTakesWrites()) {
        std::fprintf(stderr, "morvenix: %s cannot be written: the window's place, the port and "
                             "the type chosen are not kept for the next start\n",
                     ProfilePath().c_str());
        note = (note.empty() ? "" : note + "; ") + ProfilePath() +
               " cannot be written: settings are not kept";
    }
    if (!note.empty()) program.SetStatusNote(note);

    int status = program.Run([] { return WINMAIN(1, 0, "", 1); });
    PollInterrupt();
    startup::Stop();
    if (ReportFaults() && status == 0) status = 1;
    return status;
}
