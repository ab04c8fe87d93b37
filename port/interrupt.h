// Ctrl-C and SIGTERM while the program busy-waits on the board. A signal handler only sets a
// flag; the clock and the port calls, which a device operation calls all the time, poll it
// and run the program's hook in normal context (the hook powers the board down and ends the
// program), so a signal never leaves a chip powered.
#pragma once

void RequestInterrupt();            // async-signal-safe
void SetInterruptHook(void (*hook)());
void PollInterrupt();               // runs the hook once when an interrupt is pending
