// Ctrl-C and SIGTERM while the program busy-waits on the board. A signal handler only sets a
// flag; the clock and the port calls, which a device operation calls all the time, poll it
// and run the program's hook in normal context (the hook powers the board down and ends the
// program), so a signal never leaves a chip powered.
//
// Ctrl-Z (SIGTSTP, and SIGTTIN or SIGTTOU from a terminal the program may not use) likewise:
// with the board unpowered the program stops at once, as any program does; in an operation the
// next poll powers the board down first and then stops, and after SIGCONT the operation ends
// failed, since its pulses were cut short.
#pragma once

void RequestInterrupt();            // async-signal-safe
void SetInterruptHook(void (*hook)());
void PollInterrupt();               // runs the hook once when an interrupt is pending
// What became of the board, for the program's last line: "the board is powered down" when the
// signal found a board powered, "the board is at rest (powered down)" when it found every board
// at rest (at a question, between two operations).
const char* BoardAfterInterrupt();

// Installs the handlers of the three stop signals.
void InstallStopHandlers();
