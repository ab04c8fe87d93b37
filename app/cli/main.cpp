// morvenix-cli: the system's commands from a terminal or a script. It parses the command
// line, sets up the ports and the board like the window program, and runs the command on the
// session, whose every message and question is the system's own, answered by name.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/asm_command.h"
#include "app/cli/board_test.h"
#include "app/cli/batch.h"
#include "app/cli/convert_command.h"
#include "app/cli/list_command.h"
#include "app/cli/options.h"
#include "app/cli/ports_parallel.h"
#include "app/cli/private_profile.h"
#include "app/cli/progress_line.h"
#include "app/cli/report_lines.h"
#include "app/cli/session.h"
#include "app/cli/terminal.h"
#include "app/common/program_version.h"
#include "app/common/startup.h"
#include "port/interrupt.h"
#include "port/realtime.h"

namespace {

// The emulated board watches the lines like an engineer with a scope, and a trace or chip
// file that could not be written loses what the user asked for: each is a failure of the run.
bool RunWasClean() {
    const std::vector<std::string> faults = startup::FaultsOfTheRun();
    for (const std::string& fault : faults)
        cli::Note(fault);
    return faults.empty();
}

// Once per run, at the first operation: a run without real-time priority says so; a verbose
// one says what it got.
void OnScheduling(const realtime::Got& got) {
    if (got.way == realtime::Way::None)
        cli::Say(std::string("morvenix-cli: ") + realtime::kFallbackText);
    cli::Detail(realtime::Describe(got));
}

void OnInterrupted(int signal) {
    RunWasClean();
    cli::TellBatchSummaryIfRunning();
    cli::Note(std::string(signal == SIGTERM  ? "terminated"
                          : signal == SIGHUP ? "hung up"
                                             : "interrupted") +
              "; " + BoardAfterInterrupt());
}

} // namespace

int main(int argc, char** argv) {
    startup::OpenMissingStandardDescriptors();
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
    if (options.help && !options.command.empty()) {
        // COMMAND --help: that command's usage, as help COMMAND.
        options.args = {options.command};
        options.command = "help";
        return cli::RunDiscovery(options);
    }
    if (options.help) {
        std::fputs(cli::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("morvenix-cli %s\n", startup::ProgramVersion().c_str());
        return 0;
    }
    if (cli::IsConvertCommand(options)) return cli::RunConvertCommand(options);
    if (options.info->runner == cli::Runner::Discovery) return cli::RunDiscovery(options);
    if (cli::IsAsmCommand(options)) return cli::RunAsmCommand(options);
    if (options.listStates) {
        std::fputs(cli::BoardTestStates(options.type).c_str(), stdout);
        return 0;
    }
    if (cli::SeveralPorts(options)) return cli::RunOnPorts(argc, argv, options);
    // check, show and test only read files: they touch no port at all.
    options.start.noPorts = !options.info->touchesPort;
    cli::UsePrivateProfile(options.start.virtualType.empty());
    startup::SetInterruptCleanup(OnInterrupted);
    realtime::SetNotice(OnScheduling);
    // The operations' rows on one line of the terminal; a log or a pipe gets only the steps.
    cli::UseProgressLine(options.info->touchesPort && options.verbosity != cli::Verbosity::Quiet);
    // report says what it knows before anything can fail, and then what failed.
    const bool report = options.info->runner == cli::Runner::Report;
    if (report) cli::BeginReport(options);
    if (!startup::Start(options.start, &error)) {
        cli::Note(error);
        if (report) cli::EndReport(error);
        return 1;
    }
    int status = cli::RunSession(options);
    if (report) cli::EndReport(status != 0 ? cli::LastError() : "");
    PollInterrupt();
    startup::Stop();
    if (!RunWasClean() && status == 0) status = 1;
    // A fuse map that did not reach standard output (a full disk, a closed pipe) is lost.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == 0) {
        cli::Note("cannot write to standard output");
        status = 1;
    }
    return status;
}
