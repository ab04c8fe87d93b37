// The port trace: one text line per access to a parallel-port register, written as the
// accesses happen, or within milliseconds of them while an operation runs (port/trace_file.h):
// "<microseconds since start> <W|R> <address, 4 hex digits> <value, 2 hex>",
// for example "120345 W 037A 0E". Timer reads are not traced. A write that fails (a full
// disk, /dev/full) stops the trace and is kept as an error for the program to report once;
// the operation itself goes on, so the board still ends powered down.
#pragma once

#include <cstdint>
#include <string>

// False when the file cannot be created, with the system's reason in *reason. A `header`
// (the emulated board's faults) is written first as one line "# header", which no access
// line can be mistaken for.
bool OpenPortTrace(const std::string& path, std::string* reason = nullptr,
                   const std::string& header = "");
void ClosePortTrace();

// Called by the I/O space for every access a port device served; the time is counted from
// the opening of the trace.
void TracePortAccess(bool write, uint16_t address, uint8_t value);

// "" while every line reached the trace; otherwise one sentence, "the trace FILE could not
// be written: reason". Kept until the next OpenPortTrace.
std::string PortTraceError();
