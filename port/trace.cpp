// The port trace file. Each line goes out with its own write(2) as the access happens, so the
// file is complete up to the last access whenever and however the program ends; the cost is
// one system call per access, which only a traced run pays. The file is opened without
// blocking, so a FIFO nobody reads is refused instead of waited on.
#include "port/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "port/clock.h"

namespace {
int traceFd = -1;
uint64_t traceStart = 0;
std::string tracePath;
std::string traceError;

void Fail(int error) {
    if (traceError.empty())
        traceError = "the trace " + tracePath + " could not be written: " + std::strerror(error);
    if (traceFd >= 0) close(traceFd);
    traceFd = -1;
}
} // namespace

namespace {
void WriteTraceLine(const char* line, size_t length);
}

bool OpenPortTrace(const std::string& path, std::string* reason, const std::string& header) {
    ClosePortTrace();
    tracePath = path;
    traceError.clear();
    traceFd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (traceFd < 0 && reason) *reason = std::strerror(errno);
    if (traceFd >= 0) fcntl(traceFd, F_SETFL, fcntl(traceFd, F_GETFL) & ~O_NONBLOCK);
    traceStart = clockctl::PeekMicros();
    if (traceFd >= 0 && !header.empty()) {
        const std::string line = "# " + header + "\n";
        WriteTraceLine(line.data(), line.size());
    }
    return traceFd >= 0;
}

void ClosePortTrace() {
    const int fd = traceFd;
    traceFd = -1;
    if (fd >= 0 && close(fd) != 0) Fail(errno);
}

void TracePortAccess(bool write, uint16_t address, uint8_t value) {
    if (traceFd < 0) return;
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%llu %c %04X %02X\n",
                      static_cast<unsigned long long>(clockctl::PeekMicros() - traceStart),
                      write ? 'W' : 'R', address, value);
    if (length > 0) WriteTraceLine(line, static_cast<size_t>(length));
}

namespace {
void WriteTraceLine(const char* line, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(traceFd, line + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fail(n < 0 ? errno : ENOSPC);
            return;
        }
        done += static_cast<size_t>(n);
    }
}
} // namespace

std::string PortTraceError() {
    return traceError;
}
