// What morvenix-cli prints of the system's report on a map it loaded (jedec/map_reader.h):
// one sentence per refusal that names the input as the user did and says what to check, the
// place of an error with its line and a caret under it, and warnings with line and column.
// The system decides; these only word it for a terminal.
#pragma once

#include <string>

#include "jedec/map_reader.h"

namespace cli {

// "" when `path` names a regular file; otherwise one sentence that names it and says what to
// check. Nothing is opened, so a FIFO or a device is never waited on.
std::string RefuseNonRegularFile(const std::string& path);

// The sentence for a refused map of the input called `name`; "" for a refusal that the
// system's own message and the error's place say all of (a syntax error, a refused checksum,
// the power-down fuse).
std::string RefusalSentence(const std::string& name, const MapReport& report);

// "NAME:LINE:COLUMN: Error in JEDEC", the line and a caret under the position.
std::string ErrorPlace(const std::string& name, const std::string& text, int position);

// "NAME:LINE:COLUMN: warning: TEXT", one line per warning.
std::string WarningLines(const std::string& name, const std::string& text,
                         const MapReport& report);

} // namespace cli
