// One run of morvenix-cli: the main window opened through the system's entry point, driven by
// a responder that chooses the port and type, performs the command with the window's own
// buttons, and closes the window again.
#pragma once

#include "app/cli/options.h"

namespace cli {

// Runs the command of `options` on the ports and board set up already; the exit status.
int RunSession(const Options& options);

// Removes the scratch directory `read -` saves through; safe from the interrupt hook.
void RemoveScratch();

} // namespace cli
