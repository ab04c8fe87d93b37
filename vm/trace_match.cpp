// Reading the two kinds of record and matching the guest's writes to the host's. The kernel is
// charged with its claim alone, one write at most; since QEMU forwards changes only, a guest
// write either reached the board as the next host write or was a repeat of the value the
// register held.
#include "vm/trace_match.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tracematch {

namespace {

struct Registers {
    uint16_t base = 0;
    uint8_t value[3] = {};
    bool Holds(const Access& a) const {
        return a.address >= base && a.address < base + 3 && value[a.address - base] == a.value;
    }
    void Set(const Access& a) {
        if (a.address >= base && a.address < base + 3) value[a.address - base] = a.value;
    }
};

bool SameWrite(const Access& a, const Access& b) {
    return a.address == b.address && a.value == b.value;
}

} // namespace

std::string Describe(const Access& a) {
    char text[32];
    std::snprintf(text, sizeof text, "%c %04X %02X", a.write ? 'W' : 'R', a.address, a.value);
    return text;
}

bool ReadTrace(const std::string& path, std::vector<Access>* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    out->clear();
    std::string text;
    for (size_t line = 1; std::getline(in, text); ++line) {
        unsigned long long micros = 0;
        char kind = 0;
        unsigned address = 0, value = 0;
        char rest = 0;
        if (std::sscanf(text.c_str(), "%llu %c %4x %2x %c", &micros, &kind, &address, &value,
                        &rest) != 4 ||
            (kind != 'W' && kind != 'R') || value > 0xFF) {
            *error = path + " line " + std::to_string(line) + " is no trace line: " + text;
            return false;
        }
        out->push_back({micros, kind == 'W', static_cast<uint16_t>(address),
                        static_cast<uint8_t>(value), line});
    }
    return true;
}

bool ReadRules(const std::string& path, StepRecord* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    *out = StepRecord{};
    bool started = false, ended = false;
    std::string text;
    for (size_t line = 1; std::getline(in, text); ++line) {
        unsigned a = 0, b = 0;
        unsigned long long where = 0, micros = 0;
        char lasted[24] = {};
        int used = 0;
        if (std::sscanf(text.c_str(), "start %2x %2x", &a, &b) == 2) {
            out->startData = static_cast<uint8_t>(a);
            out->startControl = static_cast<uint8_t>(b);
            started = true;
        } else if (std::sscanf(text.c_str(), "end %2x %2x", &a, &b) == 2) {
            out->endData = static_cast<uint8_t>(a);
            out->endControl = static_cast<uint8_t>(b);
            ended = true;
        } else if (std::sscanf(text.c_str(), "rule %llu %llu %23s %n", &where, &micros, lasted,
                               &used) == 3 &&
                   used > 0) {
            // "-": a moment, no lasting state; "open": still so at the end; else microseconds.
            const std::string how = lasted;
            const bool number = how.find_first_not_of("0123456789") == std::string::npos;
            if (how != "-" && how != "open" && !number) {
                *error = path + " line " + std::to_string(line) + ": no duration: " + text;
                return false;
            }
            out->rules.push_back({static_cast<size_t>(where), micros, how != "-",
                                  how == "-"      ? 0
                                  : how == "open" ? -1
                                                  : std::stoll(how),
                                  text.substr(static_cast<size_t>(used))});
        } else {
            *error = path + " line " + std::to_string(line) + " is not understood: " + text;
            return false;
        }
    }
    if (!started || !ended) {
        *error = path + " is incomplete (no start or end line): was the board's run cut short?";
        return false;
    }
    return true;
}

std::vector<Access> Writes(const std::vector<Access>& trace) {
    std::vector<Access> writes;
    for (const Access& a : trace)
        if (a.write) writes.push_back(a);
    return writes;
}

Whose WhoseRule(const BrokenRule& rule, const std::vector<Access>& hostWrites, const Match& match) {
    const auto lineOf = [&](size_t index) {
        return index < hostWrites.size() ? hostWrites[index].line : SIZE_MAX;
    };
    if (rule.line < lineOf(match.first)) return Whose::Kernel;
    return rule.line < lineOf(match.end) ? Whose::Ours : Whose::After;
}

bool IsClaimValue(uint8_t control) {
    // parport_pc's state for a new device: 0C, with the interrupt enable (bit 4) where the
    // port has an interrupt and the device a handler, as ppdev's has.
    return control == 0x0C || control == 0x1C;
}

std::optional<Match> MatchWrites(const std::vector<Access>& guest,
                                 const std::vector<Access>& hostWrites, uint8_t data,
                                 uint8_t control, std::string* error) {
    const std::vector<Access> ours = Writes(guest);
    if (ours.empty()) {
        *error = "the guest made no write";
        return std::nullopt;
    }
    Registers start;
    start.base = static_cast<uint16_t>(ours.front().address & ~3u);
    start.value[0] = data;
    start.value[2] = control;
    const uint16_t controlAddress = static_cast<uint16_t>(start.base + 2);
    const bool claimWritten = !hostWrites.empty() && hostWrites[0].address == controlAddress &&
                              IsClaimValue(hostWrites[0].value);
    size_t first = 0;
    if (claimWritten) {
        start.Set(hostWrites[0]);
        first = 1;
    }
    if (!IsClaimValue(start.value[2])) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "no claim of the kernel's before the guest's first write: control %02X "
                      "then, and %s (a claim writes 0C): did the guest drive the port without "
                      "ppdev?",
                      start.value[2],
                      hostWrites.empty() ? "no host write at all"
                                         : ("host line " + std::to_string(hostWrites[0].line) +
                                            " is " + Describe(hostWrites[0]))
                                               .c_str());
        *error = text;
        return std::nullopt;
    }
    Registers now = start;
    Match match{first, first, 0};
    for (const Access& w : ours) {
        if (now.Holds(w)) {
            ++match.dropped;
        } else if (match.end < hostWrites.size() && SameWrite(hostWrites[match.end], w)) {
            now.Set(w);
            ++match.end;
        } else {
            *error = "the guest's writes do not reach the host board in order: guest line " +
                     std::to_string(w.line) + " (" + Describe(w) + ") " +
                     (match.end < hostWrites.size()
                          ? "is host line " + std::to_string(hostWrites[match.end].line) + " (" +
                                Describe(hostWrites[match.end]) + ")"
                          : "never reached the host board");
            return std::nullopt;
        }
    }
    return match;
}

} // namespace tracematch
