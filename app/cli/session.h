// One run of morvenix-cli: the ports and the type set up as the window starts up, then the
// command run on the session's commands, every question answered by the terminal's Asker.
#pragma once

#include "app/cli/options.h"

namespace cli {

// Runs the command of `options` on the ports and board set up already; the exit status.
int RunSession(const Options& options);

} // namespace cli
