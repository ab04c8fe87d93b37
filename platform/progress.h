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
