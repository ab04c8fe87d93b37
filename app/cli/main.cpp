// morvenix-cli: the main window driven from a terminal or a script. It parses the command
// line, sets up the ports and the board like the window program, and runs the window with a
// responder for every dialog, so that every message and question is the system's own.
#include <csignal>
#include <cstdio>
#include <string>

#include "app/cli/options.h"
#include "app/cli/private_profile.h"
#include "app/cli/session.h"
#include "app/cli/terminal.h"
#include "app/common/board_attach.h"
#include "app/common/startup.h"
#include "platform/interrupt.h"
#include "platform/shell.h"
#include "platform/vcd.h"

namespace {

// The emulated board watches the lines like an engineer with a scope: a broken electrical rule
// is a fault of the program, and a chip file it could not write loses the chip.
bool BoardWasHappy() {
    bool happy = true;
    for (const std::string& rule : startup::EmulatedBoardRulesBroken()) {
        cli::Note("the emulated board saw an electrical rule broken: " + rule);
        happy = false;
    }
    const std::string saveError = startup::EmulatedBoardSaveError();
    if (!saveError.empty()) {
        cli::Note(saveError);
        happy = false;
    }
    return happy;
}

// A VCD file that lost changes is told once, at the end, whatever else happened.
bool WaveformWasWritten() {
    const std::string error = WaveformError();
    if (!error.empty()) cli::Note(error);
    return error.empty();
}

void OnInterrupted(int signal) {
    cli::RemovePrivateProfile();
    BoardWasHappy();
    WaveformWasWritten();
    cli::Note(std::string(signal == SIGTERM  ? "terminated"
                          : signal == SIGHUP ? "hung up"
                                             : "interrupted") +
              "; the board is powered down");
}

} // namespace

int main(int argc, char** argv) {
    cli::Options options;
    std::string error;
    if (!cli::ParseCommandLine(argc, argv, &options, &error)) {
        cli::Note(error);
        cli::Say("try 'morvenix-cli --help'");
        return 2;
    }
    if (options.help) {
        std::fputs(cli::kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("morvenix-cli %s\n", startup::ProgramVersion().c_str());
        return 0;
    }
    // `check` only parses text: it touches no port at all.
    options.start.noPorts = options.command == "check";
    if (!cli::UsePrivateProfile(options.start.virtualType.empty())) {
        cli::Note("cannot make a temporary directory for the private profile");
        return 1;
    }
    startup::SetInterruptCleanup(OnInterrupted);
    if (!startup::Start(options.start, &error)) {
        cli::Note(error);
        cli::RemovePrivateProfile();
        return 1;
    }
    int status = cli::RunSession(options);
    PollInterrupt();
    startup::Stop();
    if (!BoardWasHappy() && status == 0) status = 1;
    if (!WaveformWasWritten() && status == 0) status = 1;
    // A fuse map that did not reach standard output (a full disk, a closed pipe) is lost.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) {
        cli::Note("cannot write to standard output");
        status = 1;
    }
    cli::RemovePrivateProfile();
    return status;
}
