// The VCD writer. It keeps the last level of every line and writes only the lines an access
// changed, under a time stamp when the time moved on. Two changes of one line within a
// microsecond (a strobe two accesses long on a fast port) are both written at the same time
// stamp, exactly as the trace has them; a viewer may show that pulse as a glitch.
#include "port/vcd.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "port/clock.h"
#include "port/wiring.h"

namespace {

// In the order a viewer lists them: supplies first, then the strobe and the serial lines.
constexpr std::array<wiring::Line, 8> kShown = {wiring::VCC,   wiring::VPP,  wiring::PV,
                                                wiring::STB,   wiring::SCLK, wiring::SDIN,
                                                wiring::SDOUT, wiring::ROW};
constexpr int kRowBits = 6;

int fd = -1;
std::string fileName;
std::string failure;
uint64_t origin = 0;
uint64_t lastStamp = 0;
// The value shown for each line, by wiring::Line; -1 while unknown.
std::array<int, wiring::kLineCount> shown;

char Code(wiring::Line line) {
    for (size_t i = 0; i < kShown.size(); ++i)
        if (kShown[i] == line) return static_cast<char>('!' + i);
    return '?';
}

bool WriteAll(const std::string& text) {
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = "the VCD file " + fileName +
                      " could not be written: " + std::strerror(n < 0 ? errno : ENOSPC);
            close(fd);
            fd = -1;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Value(wiring::Line line, int value) {
    if (line != wiring::ROW)
        return std::string(1, value < 0 ? 'x' : value ? '1' : '0') + Code(line);
    std::string bits = "b";
    for (int k = kRowBits - 1; k >= 0; --k)
        bits += value < 0 ? 'x' : ((value >> k) & 1) ? '1' : '0';
    return bits + ' ' + Code(line);
}

std::string Stamp(uint64_t micros) {
    return "#" + std::to_string(micros) + "\n";
}

uint64_t Now() {
    const uint64_t now = clockctl::PeekMicros();
    return now > origin ? now - origin : 0;
}

std::string Header(const std::string& version, const std::string& note) {
    char date[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %z", &local);
    std::string h = "$date\n    " + std::string(date) + "\n$end\n";
    h += "$version\n    " + version + "\n$end\n";
    h += "$comment\n    The programmer board's device lines as the board sees them: VCC and VPP 1 "
         "while on, the other lines at their connector level (STB 0 while its pulse is low, "
         "PV 1 for program). SDOUT is sampled when the program reads it. Time: microseconds "
         "since the start of the run, on the clock of the port trace.\n$end\n";
    if (!note.empty()) h += "$comment\n    " + note + "\n$end\n";
    h += "$timescale 1 us $end\n$scope module board $end\n";
    for (wiring::Line line : kShown) {
        const bool row = line == wiring::ROW;
        h += std::string("$var wire ") + (row ? "6 " : "1 ") + Code(line) + " " +
             wiring::PinOf(line).name + (row ? " [5:0]" : "") + " $end\n";
    }
    h += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (wiring::Line line : kShown)
        h += Value(line, -1) + "\n";
    return h + "$end\n";
}

} // namespace

bool OpenWaveform(const std::string& path, const std::string& version, uint64_t originMicros,
                  std::string* error, const std::string& note) {
    CloseWaveform();
    failure.clear();
    fileName = path;
    origin = originMicros;
    lastStamp = 0;
    shown.fill(-1);
    // Opened without blocking, so a FIFO nobody reads is refused instead of waited on.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        if (error) *error = "Cannot create the VCD file " + path + ": " + std::strerror(errno);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!WriteAll(Header(version, note))) {
        if (error) *error = failure;
        return false;
    }
    return true;
}

void CloseWaveform() {
    if (fd < 0) return;
    const uint64_t end = Now();
    if (end > lastStamp) WriteAll(Stamp(end));
    if (fd >= 0) close(fd);
    fd = -1;
}

void WaveformPortAccess(bool write, int offset, uint8_t value) {
    if (fd < 0) return;
    std::string changes;
    for (const wiring::Pin& pin : wiring::kPins) {
        if (static_cast<int>(pin.reg) != offset) continue;
        // Output lines change with writes of their register, SDOUT with reads of status.
        if (write != (pin.reg != wiring::Register::Status)) continue;
        const int level =
            pin.line == wiring::ROW ? wiring::RowOf(value) : (wiring::On(value, pin.line) ? 1 : 0);
        if (level == shown[pin.line]) continue;
        shown[pin.line] = level;
        changes += Value(pin.line, level) + "\n";
    }
    if (changes.empty()) return;
    const uint64_t now = Now();
    if (now > lastStamp) {
        changes = Stamp(now) + changes;
        lastStamp = now;
    }
    WriteAll(changes);
}

std::string WaveformError() {
    return failure;
}
