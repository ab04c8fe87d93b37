// batch write FILE and batch verify FILE: one chip after another on one board, the map loaded
// once into the one main window and each chip worked on with its own run, while the socket is
// unpowered whenever the program waits for the person to change the chip.
#pragma once

#include "app/cli/run.h"
#include "platform/windef.h"

namespace cli {

void RunBatch(HWND dlg, Run& run);

// The summary of the batch going on, told when Ctrl-C ends it; nothing outside a batch.
void TellBatchSummaryIfRunning();

} // namespace cli
