// The assembler's commands: `build SRC.pld [-o OUT.jed]`, `diff A B` (whether two maps, or a
// source and a map, implement the same logic), and `show`/`test` of a .pld source (test with
// --vectors FILE.jed running FILE's vectors against the assembled map). They read their files
// themselves and touch neither a port nor the window.
#pragma once

#include "app/cli/options.h"

namespace cli {

bool IsAsmCommand(const Options& options);

// The exit status: 0 done (diff: same logic), 1 failed (diff: different logic), 2 a usage
// error or a bad source.
int RunAsmCommand(const Options& options);

} // namespace cli
