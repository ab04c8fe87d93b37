// board-test: a guided test of the programmer board with its socket empty. One line at a time
// is put into a known state and held while a person measures it; the program cannot measure
// anything itself, so the answers are the test.
#pragma once

#include <string>

#include "app/cli/run.h"
#include "platform/windef.h"

namespace cli {

// The states in order, one line each, for a person with a logic probe (board-test --list).
std::string BoardTestStates(int type);

// Runs the test on the selected port, asking after each state; fails naming the lines whose
// states the meter did not show.
void RunBoardTest(HWND dlg, Run* run);

} // namespace cli
