// The program's state as it is the moment the program has started, for the suites that run the
// whole program (on the engine alone or under the Qt view): no device type, no signature, no
// pulse widths, no main window, the executable inside a test's directory, and the local time
// fixed at 22 December 2026, 12:00, so that the dates it shows and writes are the same in
// every run. The time stays fixed until FixLocalTime(nullptr).
#pragma once

#include "tests/support/engine_support.h"

void StartLikeANewProgram(const TempDir& dir);
