// How far a device operation has come, for a window to show while it runs: the operation's
// caption, and the row it is at of how many. The system only reports; the window installs the
// hook and decides when to show it (between the operation's waits, never inside one), so a
// report costs the operation no time it would notice.
#pragma once

// `operation` is a static caption; `rows` 0 when the operation has no rows to count.
void ShowProgress(const char* operation, int row, int rows);
// The operation has ended (power-down): nothing runs any more.
void EndProgress();

using ProgressHook = void (*)(const char* operation, int row, int rows); // null: ended
void SetProgressHook(ProgressHook hook);
// The hook installed now, so that one who installs another for a while can pass reports on.
ProgressHook CurrentProgressHook();

// The window's Cancel, taken inside one of the operation's waits: the board is powered down at
// once (by the power-down the program installs, else by the port layer's), and from then on
// the operation runs through to its end without driving anything (its port accesses are
// skipped, its waits end at once). OperationCancelled stays true until the next operation
// powers up, so the command that ran it can end "cancelled".
void CancelOperation();
bool OperationCancelled();
unsigned CancelsSoFar(); // how many operations were cancelled since start
void SetCancelPowerDown(void (*powerDown)());

// What the window says of an operation cancelled at `row` of `rows` (0 of 0 before any row):
// that it was cancelled, and what it leaves on the chip. The program's resources install the
// texts; without them the text is empty.
using CancelNoteProc = void (*)(const char* operation, int row, int rows, char* out,
                                int capacity);
void SetCancelNote(CancelNoteProc proc);
// The text for the operation cancelled last, at the row it had reached.
void CancelledNote(char* out, int capacity);
