// board-test: a guided test of the programmer board with its socket empty. One line at a time
// is put into a known state and held while a person measures it; the program cannot measure
// anything itself, so the answers are the test.
#pragma once

#include <string>

#include "app/cli/run.h"
#include "session/session.h"

namespace cli {

// The states in order, one line each, for a person with a logic probe (board-test --list).
std::string BoardTestStates(int type);

// Runs the test on the session's port, asking the person through the session's Asker after
// each state (Question::MeterShows); fails naming the lines whose states the meter did not
// show. SDOUT held low with VCC on (perhaps a chip left in the socket) stops it before VPP.
void RunBoardTest(Session& session, Run* run);

} // namespace cli
