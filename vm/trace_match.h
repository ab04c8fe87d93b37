// Holding the guest's port trace against the host board's: the register writes a program made
// in the guest must reach the board in the same order, except those QEMU drops because the
// register already holds the value. Around our own writes the host sees others: the kernel's
// at the claim before them, and after a killed program the guard's. Which write is whose is
// decided by this match alone, so a rule the board lists can be laid at the right door.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tracematch {

struct Access {
    uint64_t micros = 0;
    bool write = false;
    uint16_t address = 0;
    uint8_t value = 0;
    size_t line = 0; // 1-based line in its trace file
};

// A trace file's lines; false with the line that is not "<us> <W|R> <addr> <value>".
bool ReadTrace(const std::string& path, std::vector<Access>* out, std::string* error);

// What the host board's rules file says about one step.
struct BrokenRule {
    size_t line = 0;      // the host trace line of the write that broke it; 0: the step began so
    uint64_t micros = 0;  // since the step began
    bool lasting = false; // the rule left a bad state behind (VPP on while VCC is off)
    int64_t lasted = 0;   // microseconds that state lasted; -1: still so when the step ended
    std::string text;     // "VPP on while VCC is off: ..."
};
struct StepRecord {
    uint8_t startData = 0, startControl = 0; // the registers when the step began
    uint8_t endData = 0, endControl = 0;     // and when it ended
    std::vector<BrokenRule> rules;
};
bool ReadRules(const std::string& path, StepRecord* out, std::string* error);

// Where the guest's writes sit among the host's writes (indexes into the host's writes).
struct Match {
    size_t first = 0;   // host writes before this one are not ours (the kernel's claim)
    size_t end = 0;     // host writes from this one on are not ours (a guard, a kernel)
    size_t dropped = 0; // guest writes of a value the register held, which QEMU drops
};

// The guest's writes must each reach the host in order unless the register already held the
// value; the host's registers start at `data` and `control`. Before the guest's first write
// the register holds the value the kernel's claim writes (0C, or 1C for a port with an
// interrupt): written as the one host write before ours, or already there (QEMU forwards only
// a change). A guest that drives the port without the kernel's ppdev makes no claim. Returns
// the match, or nothing (with what differs in `error`).
std::optional<Match> MatchWrites(const std::vector<Access>& guest,
                                 const std::vector<Access>& hostWrites, uint8_t data,
                                 uint8_t control, std::string* error);

// Whose write broke a rule: the kernel's before ours (or the state the step began in), one of
// ours, or one after our last (a guard's after a kill).
enum class Whose { Kernel, Ours, After };
Whose WhoseRule(const BrokenRule& rule, const std::vector<Access>& hostWrites, const Match& match);

std::vector<Access> Writes(const std::vector<Access>& trace);
// Whether a control value is one a ppdev claim writes.
bool IsClaimValue(uint8_t control);
std::string Describe(const Access& access); // "W 037A 0C"

} // namespace tracematch
