// rest: the board on the port the settings choose (or --port) powered down, and nothing else;
// for the moment a parallel port appears at boot, when the kernel's probe has left the control
// register at 0x0C (on this board VPP on with VCC off) until some program writes it.
#pragma once

#include "app/cli/options.h"
#include "app/cli/run.h"
#include "platform/windef.h"

namespace cli {

// The main window's start-up powers the board on the settings' port down; rest takes that
// port as it stands rather than the first one listed.
bool RestsTheSettingsPort(const Options& options);
// Tells which port now rests, or fails when none could be reached.
void RunRest(HWND dlg, Run* run);

} // namespace cli
