// The span of one operation on the port, from the power-up's first access to the power-down's
// last. The power sequencing announces it; what must never fall between two accesses of an
// operation or inside one of its waits (the emulated board's chip file, written with an
// fsync that costs milliseconds) waits for its end, and the thread that drives the port runs
// with real-time priority inside it (port/realtime.h).
#pragma once

// Before the power-up's first access; a second Begin before the End changes nothing.
void BeginPortOperation();
// After the power-down's last access: the scheduling returns to what it was, then the work
// held back for the end runs, oldest first. Nothing without a Begin.
void EndPortOperation();
bool PortOperationInProgress();

// Runs `work(key)` at the end of the operation in progress, or at once when none is; a key
// already waiting is not queued twice.
void AfterPortOperation(void* key, void (*work)(void* key));
// Forgets what `key` left waiting (its owner is going away).
void ForgetAfterPortOperation(void* key);
