// `show` and `test`: what a fuse map does, read off its JEDEC text. They never touch a port:
// morvenix-cli reads the files (standard input for "-") and hands their texts here.
#pragma once

#include <string>

#include "app/cli/options.h"

namespace cli {

// `show FILE`: `fileText` is FILE's text. `test FILE [--map OTHER]`: `fileText` is FILE's
// text (its vectors, and its map when `mapText` is null), `mapText` OTHER's text. Returns the
// exit status: 0 done (every vector passed), 1 failed, 2 usage.
int RunLogicCommand(const Options& options, const std::string& fileText,
                    const std::string* mapText);

} // namespace cli
