// The port trace file. Each line goes out with its own write(2) as the access happens, so the
// file is complete up to the last access whenever and however the program ends; the cost is
// one system call per access, which only a traced run pays.
#include "platform/trace.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "platform/clock.h"

namespace {
int traceFd = -1;
uint64_t traceStart = 0;
} // namespace

bool OpenPortTrace(const std::string& path) {
    ClosePortTrace();
    traceFd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    traceStart = clockctl::PeekMicros();
    return traceFd >= 0;
}

void ClosePortTrace() {
    if (traceFd >= 0) close(traceFd);
    traceFd = -1;
}

void TracePortAccess(bool write, uint16_t address, uint8_t value) {
    if (traceFd < 0) return;
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "%llu %c %04X %02X\n",
                      static_cast<unsigned long long>(clockctl::PeekMicros() - traceStart),
                      write ? 'W' : 'R', address, value);
    if (length > 0) (void)!::write(traceFd, line, static_cast<size_t>(length));
}
