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
    if (strcasecmp(spec.c_str(), "empty") == 0) {
        faults->empty = true;
        return true;
    }
    if (strcasecmp(spec.c_str(), "reversed") == 0) {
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
                faults->weak = p;
                return true;
            }
        }
        for (size_t k = 0; k < kLineNames.size(); ++k) {
            if (strcasecmp(name.c_str(), kLineNames[k]) != 0) continue;
            if (value == "0" || value == "1") {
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

} // namespace board
