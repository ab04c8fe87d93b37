// The port trace file. Each line is formatted on the stack and handed to the file's ring
// (port/trace_file.h): outside an operation it is written before the access returns, so the
// file is complete up to the last access; inside one the writer thread writes it, and the file
// is complete again right after the power-down. The file is opened without blocking, so a FIFO
// nobody reads is refused instead of waited on.
#include "port/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "port/clock.h"
#include "port/trace_file.h"

namespace {
TraceFile& File() {
    static auto* file = new TraceFile; // never destroyed: the exit handlers may still trace
    return *file;
}
uint64_t traceStart = 0;
std::string tracePath;
std::string traceError;

void KeepFailure(int error) {
    if (error != 0 && traceError.empty())
        traceError = "the trace " + tracePath + " could not be written: " + std::strerror(error);
}
} // namespace

bool OpenPortTrace(const std::string& path, std::string* reason, const std::string& header) {
    ClosePortTrace();
    tracePath = path;
    traceError.clear();
    int error = 0;
    const bool opened = File().Open(path, &error);
    if (!opened && reason) *reason = std::strerror(error);
    traceStart = clockctl::PeekMicros();
    if (opened && !header.empty()) {
        const std::string line = "# " + header + "\n";
        File().Append(line.data(), line.size());
    }
    return opened;
}

void ClosePortTrace() {
    if (File().IsOpen()) KeepFailure(File().Close());
}

void TracePortAccess(bool write, uint16_t address, uint8_t value) {
    if (!File().IsOpen()) return;
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%llu %c %04X %02X\n",
                      static_cast<unsigned long long>(clockctl::PeekMicros() - traceStart),
                      write ? 'W' : 'R', address, value);
    if (length > 0) File().Append(line, static_cast<size_t>(length));
}

std::string PortTraceError() {
    KeepFailure(File().Failure());
    return traceError;
}
