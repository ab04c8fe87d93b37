// report: what a user sends with a report of how a board fared: the program's version, the
// kernel and its parallel-port modules, the port and its base, the type and the signature
// read; with a FILE the user chose, the write and verify of that map too. Nothing of any
// other file is read or shown.
#pragma once

#include "app/cli/run.h"
#include "platform/windef.h"

namespace cli {

void RunReport(HWND dlg, Run& run);

} // namespace cli
