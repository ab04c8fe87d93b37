// The VCD writer. It keeps the last level of every line and writes only the lines an access
// changed, under a time stamp when the time moved on. Two changes of one line within a
// microsecond (a strobe two accesses long on a fast port) are both written at the same time
// stamp, exactly as the trace has them; a viewer may show that pulse as a glitch. A stuck
// line's wire is what the program drives with the stuck bits put in.
#include "port/vcd.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "port/clock.h"
#include "port/trace_file.h"
#include "port/wiring.h"

namespace {

// In the order a viewer lists them: supplies first, then the strobe and the serial lines.
constexpr std::array<wiring::Line, 8> kShown = {wiring::VCC,   wiring::VPP,  wiring::PV,
                                                wiring::STB,   wiring::SCLK, wiring::SDIN,
                                                wiring::SDOUT, wiring::ROW};
constexpr int kRowBits = 6;

TraceFile& File() {
    static auto* file = new TraceFile; // never destroyed: the exit handlers may still record
    return *file;
}
std::string fileName;
std::string failure;
uint64_t origin = 0;
uint64_t lastStamp = 0;
// The value shown for each line, by wiring::Line; -1 while unknown. For a stuck line, the
// level the chip sees, and in `driven` the level the program drives.
std::array<int, wiring::kLineCount> shown;
std::array<int, wiring::kLineCount> driven;
// The bits the board holds of each line (1 for a one-bit line, one per row line), and their
// levels. SDOUT never has any: the program reads it as the board holds it.
std::array<int, wiring::kLineCount> stuckMask;
std::array<int, wiring::kLineCount> stuckBits;

size_t IndexOf(wiring::Line line) {
    for (size_t i = 0; i < kShown.size(); ++i)
        if (kShown[i] == line) return i;
    return kShown.size();
}
char Code(wiring::Line line) {
    return static_cast<char>('!' + IndexOf(line));
}
// The second wire of a stuck line: codes after those of the lines.
char DrivenCode(wiring::Line line) {
    return static_cast<char>('!' + kShown.size() + IndexOf(line));
}
int FullMask(wiring::Line line) {
    return line == wiring::ROW ? (1 << kRowBits) - 1 : 1;
}

int Seen(wiring::Line line, int level) {
    if (level < 0) return level;
    return (level & ~stuckMask[line]) | (stuckBits[line] & stuckMask[line]);
}

void KeepFailure(int error) {
    if (error != 0 && failure.empty())
        failure = "the VCD file " + fileName + " could not be written: " + std::strerror(error);
}

bool WriteAll(const std::string& text) {
    File().Append(text.data(), text.size());
    KeepFailure(File().Failure());
    return failure.empty();
}

// One line's value as the dump writes it ("1!", "b000101 ("), at `out`, under `code` (the
// line's own by default); the length written.
size_t PutValue(char* out, wiring::Line line, int value, char code = 0) {
    size_t n = 0;
    if (line != wiring::ROW) {
        out[n++] = value < 0 ? 'x' : value ? '1' : '0';
    } else {
        out[n++] = 'b';
        for (int k = kRowBits - 1; k >= 0; --k)
            out[n++] = value < 0 ? 'x' : ((value >> k) & 1) ? '1' : '0';
        out[n++] = ' ';
    }
    out[n++] = code ? code : Code(line);
    return n;
}

std::string Value(wiring::Line line, int value, char code = 0) {
    char text[16];
    return std::string(text, PutValue(text, line, value, code));
}

// The header's word on stuck lines, "" when the board holds none.
std::string StuckComment(bool sdoutStuck) {
    std::string seen, second;
    for (wiring::Line line : kShown) {
        if (stuckMask[line] == 0) continue;
        const std::string name = wiring::PinOf(line).name;
        seen += (seen.empty() ? "" : ", ") + name;
        second += (second.empty() ? "" : ", ") + name + "_driven";
    }
    std::string text;
    if (!seen.empty())
        text = "Stuck lines: " + seen + " at the level the chip sees, with the stuck bits in; " +
               second + " at the level the program drives.";
    if (sdoutStuck)
        text += std::string(text.empty() ? "" : " ") +
                "SDOUT is stuck: it reads as the board holds it.";
    return text.empty() ? "" : "$comment\n    " + text + "\n$end\n";
}

std::string Stamp(uint64_t micros) {
    return "#" + std::to_string(micros) + "\n";
}

uint64_t Now() {
    const uint64_t now = clockctl::PeekMicros();
    return now > origin ? now - origin : 0;
}

std::string Header(const std::string& version, const std::string& note, bool sdoutStuck) {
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
    h += StuckComment(sdoutStuck);
    h += "$timescale 1 us $end\n$scope module board $end\n";
    for (wiring::Line line : kShown) {
        const bool row = line == wiring::ROW;
        const auto var = [&](char code, const std::string& suffix) {
            h += std::string("$var wire ") + (row ? "6 " : "1 ") + code + " " +
                 wiring::PinOf(line).name + suffix + (row ? " [5:0]" : "") + " $end\n";
        };
        var(Code(line), "");
        if (stuckMask[line] != 0) var(DrivenCode(line), "_driven");
    }
    h += "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
    for (wiring::Line line : kShown) {
        h += Value(line, shown[line]) + "\n";
        if (stuckMask[line] != 0) h += Value(line, -1, DrivenCode(line)) + "\n";
    }
    return h + "$end\n";
}

} // namespace

bool OpenWaveform(const std::string& path, const std::string& version, uint64_t originMicros,
                  std::string* error, const std::string& note,
                  const std::vector<WaveformStuck>& stuck) {
    CloseWaveform();
    failure.clear();
    fileName = path;
    origin = originMicros;
    lastStamp = 0;
    shown.fill(-1);
    driven.fill(-1);
    stuckMask.fill(0);
    stuckBits.fill(0);
    bool sdoutStuck = false;
    for (const WaveformStuck& s : stuck) {
        if (s.line == wiring::SDOUT) {
            sdoutStuck = true;
            continue;
        }
        const int bit = s.line == wiring::ROW ? 1 << s.rowBit : 1;
        stuckMask[s.line] |= bit;
        stuckBits[s.line] = s.level ? stuckBits[s.line] | bit : stuckBits[s.line] & ~bit;
    }
    // A line held whole is known from the start.
    for (wiring::Line line : kShown)
        if (stuckMask[line] == FullMask(line)) shown[line] = stuckBits[line];
    // Opened without blocking, so a FIFO nobody reads is refused instead of waited on.
    int opening = 0;
    if (!File().Open(path, &opening)) {
        if (error) *error = "Cannot create the VCD file " + path + ": " + std::strerror(opening);
        return false;
    }
    if (!WriteAll(Header(version, note, sdoutStuck))) {
        if (error) *error = failure;
        return false;
    }
    return true;
}

void CloseWaveform() {
    if (!File().IsOpen()) return;
    const uint64_t end = Now();
    if (end > lastStamp) WriteAll(Stamp(end));
    KeepFailure(File().Close());
}

// Formatted on the stack: an access allocates nothing and writes nothing itself.
void WaveformPortAccess(bool write, int offset, uint8_t value) {
    if (!File().IsOpen() || !failure.empty()) return;
    char changes[256];
    size_t n = 0;
    for (const wiring::Pin& pin : wiring::kPins) {
        if (static_cast<int>(pin.reg) != offset) continue;
        // Output lines change with writes of their register, SDOUT with reads of status.
        if (write != (pin.reg != wiring::Register::Status)) continue;
        const int drives =
            pin.line == wiring::ROW ? wiring::RowOf(value) : (wiring::On(value, pin.line) ? 1 : 0);
        const int level = Seen(pin.line, drives);
        if (level != shown[pin.line]) {
            shown[pin.line] = level;
            n += PutValue(changes + n, pin.line, level);
            changes[n++] = '\n';
        }
        if (stuckMask[pin.line] != 0 && drives != driven[pin.line]) {
            driven[pin.line] = drives;
            n += PutValue(changes + n, pin.line, drives, DrivenCode(pin.line));
            changes[n++] = '\n';
        }
    }
    if (n == 0) return;
    const uint64_t now = Now();
    if (now > lastStamp) {
        char stamp[32];
        const int length =
            std::snprintf(stamp, sizeof stamp, "#%llu\n", static_cast<unsigned long long>(now));
        if (length > 0) File().Append(stamp, static_cast<size_t>(length));
        lastStamp = now;
    }
    File().Append(changes, n);
}

std::string WaveformError() {
    KeepFailure(File().Failure());
    return failure;
}
