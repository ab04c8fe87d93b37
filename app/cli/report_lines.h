// The lines of report: what it prints before it touches anything (version, kernel, modules,
// settings, the ports the kernel lists and whether this user may open them), so that a report
// holds them even when no port can be opened, and then what the board answered. With --json
// the same names and values make one object, printed when the report ends.
#pragma once

#include <string>

#include "app/cli/options.h"

namespace cli {

// Starts the report: the lines that need no port.
void BeginReport(const Options& options);
// One "name: value" line (a member of the object with --json).
void ReportLine(const std::string& name, const std::string& value);
// The report ends; `failure` names what kept it from the board ("" for nothing).
void EndReport(const std::string& failure);

} // namespace cli
