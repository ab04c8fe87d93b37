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

namespace {

// The version is the one the About box shows, read from the executable's own block.
std::string Version() {
    char path[4096];
    GetModuleFileName(0, path, sizeof path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSize(path, &handle);
    std::string data(size, '\0');
    void* value = nullptr;
    UINT length = 0;
    if (size && GetFileVersionInfo(path, handle, size, data.data()) &&
        VerQueryValue(data.data(), "\\StringFileInfo\\040904E4\\FileVersion", &value, &length) &&
        value)
        return static_cast<const char*>(value);
    return "(no version information)";
}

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

void OnInterrupted(int signal) {
    cli::RemovePrivateProfile();
    cli::RemoveScratch();
    BoardWasHappy();
    cli::Note(std::string(signal == SIGTERM  ? "terminated"
                          : signal == SIGHUP ? "hung up"
                                             : "interrupted") +
              "; the board is powered down");
}

} // namespace

int main(int argc, char** argv) {
    // A closed pipe is a failed write like any other: the command powers the board down and
    // ends with status 1 instead of dying of SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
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
        std::printf("morvenix-cli %s\n", Version().c_str());
        return 0;
    }
    // check, show and test only read files: they touch no port at all.
    options.start.noPorts = cli::TouchesNoPort(options.command);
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
    // A fuse map that did not reach standard output (a full disk, a closed pipe) is lost.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) {
        cli::Note("cannot write to standard output");
        status = 1;
    }
    cli::RemovePrivateProfile();
    return status;
}
