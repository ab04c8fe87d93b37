// The gpio-sim check of the VM run: the line values the guest read through gpio-sim while the
// GPIO adapter held each board state, held against what the wiring tables say for the
// register bytes of that state.
#pragma once

#include <string>

// Reads the guest's console record; prints one line per state and line, "FAILED" on each
// mismatch. 0 when every line of every state matches and all three states were held.
int CheckGpioSim(const std::string& consoleLog);
