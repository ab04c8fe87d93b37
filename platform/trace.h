// The port trace: one text line per access to a parallel-port register, written as the
// accesses happen: "<microseconds since start> <W|R> <address, 4 hex digits> <value, 2 hex>",
// for example "120345 W 037A 0E". Timer reads are not traced.
#pragma once

#include <cstdint>
#include <string>

bool OpenPortTrace(const std::string& path); // false when the file cannot be created
void ClosePortTrace();

// Called by the I/O space for every access a port device served; the time is counted from
// the opening of the trace.
void TracePortAccess(bool write, uint16_t address, uint8_t value);
