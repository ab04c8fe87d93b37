// Parsing and naming the emulated board's faults. The line names are the VCD's, so that a
// fault given on the command line reads the same as the line it holds in the waveform.
#include "board/faults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace board {
namespace {

constexpr std::array<const char*, static_cast<size_t>(FaultLine::kCount)> kLineNames = {
    "VCC", "VPP", "PV", "STB", "SCLK", "SDIN", "SDOUT", "ROW0", "ROW1", "ROW2", "ROW3", "ROW4",
    "ROW5"};

// The wiring's line of each fault line; the row lines are bits of ROW.
constexpr std::array<wiring::Line, static_cast<size_t>(FaultLine::ROW0)> kWiringLines = {
    wiring::VCC, wiring::VPP, wiring::PV, wiring::STB, wiring::SCLK, wiring::SDIN, wiring::SDOUT};

constexpr const char* kAccepted =
    "LINE=0 or LINE=1 (LINE one of VCC VPP PV STB SCLK SDIN SDOUT ROW0..ROW5), weak=P with "
    "0 < P <= 1, empty or reversed";

} // namespace

bool Faults::Any() const {
    for (const auto& s : stuck)
        if (s) return true;
    return weak > 0 || empty || reversed;
}

bool AddFault(const std::string& spec, Faults* faults, std::string* error) {
    // A board cannot hold a line at both levels, nor a socket be empty and hold a chip turned
    // round: the second of two such faults would silently undo the first.
    const auto contradicts = [&](const std::string& earlier) {
        *error = "--fault " + spec + " contradicts --fault " + earlier + ": give one of them";
        return false;
    };
    if (strcasecmp(spec.c_str(), "empty") == 0) {
        if (faults->reversed) return contradicts("reversed");
        faults->empty = true;
        return true;
    }
    if (strcasecmp(spec.c_str(), "reversed") == 0) {
        if (faults->empty) return contradicts("empty");
        faults->reversed = true;
        return true;
    }
    const size_t eq = spec.find('=');
    if (eq != std::string::npos) {
        const std::string name = spec.substr(0, eq), value = spec.substr(eq + 1);
        if (strcasecmp(name.c_str(), "weak") == 0) {
            errno = 0;
            char* end = nullptr;
            const double p = std::strtod(value.c_str(), &end);
            if (!value.empty() && *end == '\0' && errno == 0 && p > 0 && p <= 1) {
                if (faults->weak > 0 && faults->weak != p) {
                    char earlier[32];
                    std::snprintf(earlier, sizeof earlier, "weak=%g", faults->weak);
                    return contradicts(earlier);
                }
                faults->weak = p;
                return true;
            }
        }
        for (size_t k = 0; k < kLineNames.size(); ++k) {
            if (strcasecmp(name.c_str(), kLineNames[k]) != 0) continue;
            if (value == "0" || value == "1") {
                if (faults->stuck[k] && *faults->stuck[k] != (value == "1"))
                    return contradicts(std::string(kLineNames[k]) + "=" +
                                       (*faults->stuck[k] ? "1" : "0"));
                faults->stuck[k] = value == "1";
                return true;
            }
        }
    }
    *error = "--fault " + spec + ": not a fault; give " + kAccepted;
    return false;
}

std::string FaultsText(const Faults& faults) {
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
    for (size_t k = 0; k < kLineNames.size(); ++k)
        if (faults.stuck[k]) add(std::string(kLineNames[k]) + "=" + (*faults.stuck[k] ? "1" : "0"));
    if (faults.weak > 0) {
        char weak[64];
        std::snprintf(weak, sizeof weak, "weak=%g (seed %llu)", faults.weak,
                      static_cast<unsigned long long>(faults.seed));
        add(weak);
    }
    if (faults.empty) add("empty");
    if (faults.reversed) add("reversed");
    return text;
}

std::vector<WaveformStuck> WaveformStuckLines(const Faults& faults) {
    std::vector<WaveformStuck> lines;
    constexpr size_t kRow0 = static_cast<size_t>(FaultLine::ROW0);
    for (size_t k = 0; k < faults.stuck.size(); ++k) {
        if (!faults.stuck[k]) continue;
        if (k < kRow0) lines.push_back({kWiringLines[k], 0, *faults.stuck[k]});
        else lines.push_back({wiring::ROW, static_cast<int>(k - kRow0), *faults.stuck[k]});
    }
    return lines;
}

} // namespace board
