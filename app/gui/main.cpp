// morvenix: the main window on the desktop. It takes only --virtual TYPE and --chip FILE
// (the emulated board in place of a parallel port), sets up the ports like morvenix-cli, puts
// the Qt view under the dialog engine and runs the system's entry point; the program ends
// when the main window does. Qt's own command-line options are not taken.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/common/board_attach.h"
#include "app/common/startup.h"
#include "platform/interrupt.h"
#include "platform/ports.h"
#include "platform/profile.h"
#include "platform/qt/qt_program.h"
#include "ui/dialogs.h"

// The font configuration and desktop-bus libraries keep a few blocks until the process ends;
// a sanitizer build would report them as leaks of the program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace {

constexpr const char* kUsage =
    "usage: morvenix [--virtual TYPE [--chip FILE]]\n"
    "  --virtual TYPE  the emulated programmer board with a TYPE chip in its socket\n"
    "                  (%s) in place of a parallel port\n"
    "  --chip FILE     keeps the emulated chip in FILE between runs\n";

void Usage() {
    std::fprintf(stderr, kUsage, startup::TypeNames().c_str());
}

bool ParseCommandLine(int argc, char** argv, startup::StartOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--virtual") != 0 && std::strcmp(argv[i], "--chip") != 0) {
            *error = std::string("unknown option ") + argv[i];
            return false;
        }
        if (startup::TakeStartOption(argc, argv, &i, options, error) !=
            startup::OptionResult::Taken)
            return false;
    }
    return startup::CheckStartOptions(*options, error);
}

// The emulated board watches the lines; what it saw broken is a fault worth telling.
int ReportBoard() {
    int faults = 0;
    for (const std::string& rule : startup::EmulatedBoardRulesBroken()) {
        std::fprintf(stderr, "morvenix: the emulated board saw an electrical rule broken: %s\n",
                     rule.c_str());
        ++faults;
    }
    const std::string saveError = startup::EmulatedBoardSaveError();
    if (!saveError.empty()) {
        std::fprintf(stderr, "morvenix: %s\n", saveError.c_str());
        ++faults;
    }
    return faults;
}

void OnInterrupted(int signal) {
    ReportBoard();
    std::fprintf(stderr, "morvenix: %s; the board is powered down\n",
                 signal == SIGTERM ? "terminated" : "interrupted");
}

} // namespace

int main(int argc, char** argv) {
    startup::StartOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv, &options, &error)) {
        std::fprintf(stderr, "morvenix: %s\n", error.c_str());
        Usage();
        return 2;
    }

    qtview::QtProgram program(argv[0]);

    startup::SetInterruptCleanup(OnInterrupted);
    if (!startup::Start(options, &error)) {
        std::fprintf(stderr, "morvenix: %s\n", error.c_str());
        return 1;
    }
    if (!options.virtualType.empty())
        std::fprintf(stderr, "morvenix: the emulated board with a %s is on LPT1 (0378)%s\n",
                     options.virtualType.c_str(),
                     options.chipFile.empty() ? "" : (", chip file " + options.chipFile).c_str());
    if (options.virtualType.empty()) {
        const uint16_t* ports = PrinterPortTable();
        if (ports[0] == 0 && ports[1] == 0 && ports[2] == 0)
            std::fprintf(stderr,
                         "morvenix: the kernel lists no parallel port (/sys/bus/parport/devices): "
                         "is the module parport_pc loaded? The port list stays empty unless "
                         "LPT1, LPT2 or LPT3 is set in the [Morvenix] section of %s.\n",
                         ProfilePath().c_str());
    }

    int status = program.Run([] { return WINMAIN(1, 0, "", 1); });
    PollInterrupt();
    startup::Stop();
    if (ReportBoard() && status == 0) status = 1;
    return status;
}
