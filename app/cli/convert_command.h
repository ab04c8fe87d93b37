// A dead PAL's dump on the command line: `convert --from PALTYPE FILE [--type GALTYPE]
// [-o OUT]` makes it a GAL map, proves the map does what the dump does and writes it; `show
// --from` prints the dump's equations and `diff --from` compares it with a GAL map by logic;
// `write --as` and `verify --as` hand the converted map to the window as Load JEDEC's file.
#pragma once

#include <string>

#include "app/cli/options.h"

namespace cli {

// convert, and show or diff with --from: run without the window.
bool IsConvertCommand(const Options& options);

// The exit status: 0 done (diff: same logic), 1 refused or failed (diff: different logic).
int RunConvertCommand(const Options& options);

// write --as, verify --as: reads the dump `arg` ("-" standard input), converts it for
// --type and proves it, and gives in `path` a file holding the GAL map's JEDEC file, open for
// the whole run; false with the sentence to print in `error` when the dump is refused.
bool ConvertedMapFile(const Options& options, const std::string& arg, std::string* path,
                      std::string* error);

} // namespace cli
