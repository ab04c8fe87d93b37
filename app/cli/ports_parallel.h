// Several boards at once: --port 1,2,3 (or all) runs the same command on each port in a
// process of its own, started from this program with --port N, so that each has its own
// port claim, guard and chip; their lines come back prefixed with the port ("LPT2: Verify
// ok."), and the status is 0 only when every port succeeded.
#pragma once

#include "app/cli/options.h"

namespace cli {

bool SeveralPorts(const Options& options);

// Runs the command of `argv` once per port of `options` and waits for all of them; the exit
// status. In a batch the lines typed go to every port once all of them wait for one.
int RunOnPorts(int argc, char** argv, const Options& options);

// A batch in a bench's process: tells the process that started it that it now waits for a
// line on standard input. Nothing in a run of its own.
void AnnounceWaiting();

} // namespace cli
