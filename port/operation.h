// The span of one operation on the port, from the power-up's first access to the power-down's
// last, and the command around it: everything the program does for one request (a message of
// the window, a button), from its first port access to its last. The power sequencing announces
// the operation; what must never fall between two of its accesses or inside one of its waits
// waits for its end (the emulated board's chip file, written with an fsync that costs
// milliseconds), and the recording files' writes wait in memory (port/trace_file.h).
//
// The timing span: from the command's first port access (or, outside a command, from the
// power-up) to the command's end (or the power-down) the thread that drives the port runs with
// real-time priority (port/realtime.h), so the waits at rest between the operations of one
// command keep their time as the pulses do, and it returns to its own scheduling after it and
// whenever the command waits for the user between two operations.
#pragma once

// Before the power-up's first access; a second Begin before the End changes nothing.
void BeginPortOperation();
// After the power-down's last access: the work held back for the end runs, oldest first, and,
// outside a command, the timing span ends. Nothing without a Begin.
void EndPortOperation();
bool PortOperationInProgress();

// A command, nested as the calls are: the outermost End ends the timing span.
void BeginPortCommand();
void EndPortCommand();
class PortCommand {
  public:
    PortCommand() { BeginPortCommand(); }
    ~PortCommand() { EndPortCommand(); }
    PortCommand(const PortCommand&) = delete;
    PortCommand& operator=(const PortCommand&) = delete;
};
// Called by the I/O space before every access to a port: inside a command the first one begins
// the timing span.
void PortAccessStarts();
// The program waits for the user (a dialog, a message box): outside an operation the timing
// span ends there, and the command's next access begins it again.
void PortWaitsForUser();
// From the span's beginning to its end (tests, the bench).
bool PortTimingSpanOpen();

// Runs `work(key)` at the end of the operation in progress, or at once when none is; a key
// already waiting is not queued twice.
void AfterPortOperation(void* key, void (*work)(void* key));
// Forgets what `key` left waiting (its owner is going away).
void ForgetAfterPortOperation(void* key);
