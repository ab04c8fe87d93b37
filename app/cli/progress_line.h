// The progress of a device operation on one line of the terminal, rewritten in place: the
// operation, the row it is at of how many (and the share done) and the seconds since it began.
// It is drawn only on a terminal and only when the run is not quiet; the line is cleared when
// the operation ends and before any other line is printed, so that it never mixes with them.
#pragma once

#include <chrono>
#include <string>

namespace cli {

// "Write GAL: row 12 of 44 (27%)  0.6 s"; without rows "Read PES  0.1 s".
std::string ProgressText(const std::string& operation, int row, int rows, double seconds);

// Draws on standard error from here on, for the rest of the run, when `wanted` and standard
// error is a terminal that can return to a line's start (not TERM=dumb).
void UseProgressLine(bool wanted);

// The operation's report: (operation, k, n) while it runs, a null operation when it ended.
void OnProgress(const char* operation, int row, int rows);

// Clears the line if one is drawn (before a message or a question takes the terminal).
void ClearProgressLine();

} // namespace cli
