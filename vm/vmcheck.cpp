// The checks of the VM run, on the records it left: the guest program's port trace, and the
// host board's trace and rules of the same step. It says who made each write the board saw
// (the kernel at the claim, our program, a guard after a kill), fails on a rule our program or
// the guard broke, and reports how long each rule the kernel broke held the bad state. After a
// program stopped in a pulse of MS milliseconds the guard's watchdog must have powered the
// board down within that pulse and the watchdog's margin.
//   morvenix-vmcheck step NAME GUEST.trace HOST.trace HOST.rules [--killed | --stopped MS]
//   morvenix-vmcheck same NAME GUEST.trace EMULATED.trace
//   morvenix-vmcheck rules NAME HOST.rules
//   morvenix-vmcheck gpio CONSOLE.log    (the gpio-sim check, vm/gpio_check.h)
// Exit status 0 when every check holds, 1 otherwise (one line per failure), 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "port/guard.h"
#include "vm/gpio_check.h"
#include "port/power_rules.h"
#include "port/wiring.h"
#include "vm/trace_match.h"

namespace {

using tracematch::Access;

bool failed = false;
std::string stepName;

void Fail(const std::string& what) {
    std::printf("vmcheck: %s: FAILED: %s\n", stepName.c_str(), what.c_str());
    failed = true;
}

void Say(const std::string& what) {
    std::printf("vmcheck: %s: %s\n", stepName.c_str(), what.c_str());
}

std::string Lasted(const tracematch::BrokenRule& r) {
    if (!r.lasting) return "";
    return r.lasted < 0 ? ", still so when the step ended"
                        : ", for " + std::to_string(r.lasted) + " us";
}

bool VccOn(uint8_t control) {
    return wiring::On(control, wiring::VCC);
}
bool VppOn(uint8_t control) {
    return wiring::On(control, wiring::VPP);
}

constexpr uint64_t kVppToVccMicros = powerrules::kVppOffBeforeVccOffMillis * 1000u;
// The guest's guard wakes at its deadline give or take its own scheduling in an emulated CPU.
constexpr uint64_t kGuestLatencyMicros = 30000;

// After a killed or stopped program: the board must end resting, VPP switched off at least
// 2 ms before VCC, as the program's own power-down does. `pulseMillis` > 0: the program was
// stopped in a pulse that long, and the guard's VPP off must come within it and the margin.
void CheckPowerDown(const std::vector<Access>& hostWrites, size_t ourEnd,
                    const tracematch::StepRecord& record, int pulseMillis) {
    if (VccOn(record.endControl) || VppOn(record.endControl)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the board was left powered after the kill: control %02X (VCC %s, VPP %s); "
                      "did a guard power it down?",
                      record.endControl, VccOn(record.endControl) ? "on" : "off",
                      VppOn(record.endControl) ? "on" : "off");
        Fail(text);
        return;
    }
    char rest[96];
    std::snprintf(rest, sizeof rest, "the board rests: data %02X, control %02X (VCC off, VPP off)",
                  record.endData, record.endControl);
    Say(rest);
    uint8_t control = record.startControl;
    const Access* vppOff = nullptr;
    const Access* vccOff = nullptr;
    for (const Access& w : hostWrites) {
        if ((w.address & 3) != 2) continue;
        if (VppOn(control) && !VppOn(w.value)) vppOff = &w;
        if (VccOn(control) && !VccOn(w.value)) vccOff = &w;
        control = w.value;
    }
    const size_t guardWrites = hostWrites.size() - ourEnd;
    if (!vccOff) {
        Say("the board was not powered when the program died; " + std::to_string(guardWrites) +
            " writes after it");
        return;
    }
    const bool byGuard = vccOff >= hostWrites.data() + ourEnd;
    if (vppOff && vppOff <= vccOff) {
        const uint64_t gap = vccOff->micros - vppOff->micros;
        const std::string what = pulseMillis > 0 ? "stop" : "kill";
        Say((byGuard ? "after the " + what + ", " : "before the " + what + ", the program: ") +
            "VPP off at host line " + std::to_string(vppOff->line) + ", VCC off " +
            std::to_string(gap) + " us later at line " + std::to_string(vccOff->line) + " (" +
            std::to_string(guardWrites) + " writes after the program's last)");
        if (byGuard && gap < kVppToVccMicros)
            Fail("VCC went off only " + std::to_string(gap) + " us after VPP; at least " +
                 std::to_string(kVppToVccMicros) + " us are needed");
        if (pulseMillis > 0 && byGuard && ourEnd > 0) {
            const uint64_t held = vppOff->micros - hostWrites[ourEnd - 1].micros;
            const uint64_t most = static_cast<uint64_t>(pulseMillis) * 1000u +
                                  kWatchdogMarginNanos / 1000u + kGuestLatencyMicros;
            Say("the stopped program's last write at host line " +
                std::to_string(hostWrites[ourEnd - 1].line) + ", the guard's VPP off " +
                std::to_string(held) + " us later (a pulse of " + std::to_string(pulseMillis) +
                " ms was announced)");
            if (held > most)
                Fail("VPP stayed on " + std::to_string(held) + " us after the program stopped; " +
                     "the watchdog allows " + std::to_string(most) + " us");
        }
    } else {
        Fail("VCC went off at host line " + std::to_string(vccOff->line) +
             " while VPP was still on");
    }
    if (!byGuard) Fail("the board was powered down before the kill; the kill came too late");
}

int Step(const std::string& guestPath, const std::string& hostPath, const std::string& rulesPath,
         bool killed, int pulseMillis) {
    std::string error;
    std::vector<Access> guest, host;
    tracematch::StepRecord record;
    if (!tracematch::ReadTrace(guestPath, &guest, &error) ||
        !tracematch::ReadTrace(hostPath, &host, &error) ||
        !tracematch::ReadRules(rulesPath, &record, &error)) {
        Fail(error);
        return 1;
    }
    const std::vector<Access> hostWrites = tracematch::Writes(host);
    const auto match =
        tracematch::MatchWrites(guest, hostWrites, record.startData, record.startControl, &error);
    if (!match) {
        Fail(error);
        return 1;
    }
    const size_t ourWrites = tracematch::Writes(guest).size();
    Say(std::to_string(ourWrites) + " guest writes, " + std::to_string(match->end - match->first) +
        " reached the host board in order, " + std::to_string(match->dropped) +
        " repeats of the value held were dropped by QEMU");
    std::string before;
    for (size_t i = 0; i < match->first; ++i)
        before += " " + tracematch::Describe(hostWrites[i]).substr(2);
    Say(std::to_string(match->first) +
        " writes before ours (the kernel's claim):" +
        (before.empty() ? " none, the claim's value was there already" : before));

    for (const tracematch::BrokenRule& r : record.rules) {
        const std::string at = (r.line == 0 ? std::string("the state the step began in")
                                            : "host line " + std::to_string(r.line) + ", " +
                                                  std::to_string(r.micros) + " us") +
                               ": " + r.text + Lasted(r);
        switch (tracematch::WhoseRule(r, hostWrites, *match)) {
        case tracematch::Whose::Kernel:
            Say("the kernel broke a rule before our first write: " + at);
            break;
        case tracematch::Whose::Ours:
            Fail("a rule broken by our program: " + at);
            break;
        case tracematch::Whose::After:
            Fail(std::string("a rule broken after our program's last write") +
                 (killed ? " (by the guard)" : "") + ": " + at);
            break;
        }
    }
    if (killed) {
        CheckPowerDown(hostWrites, match->end, record, pulseMillis);
    } else if (match->end < hostWrites.size()) {
        Fail(std::to_string(hostWrites.size() - match->end) +
             " host writes after our program's last, from host line " +
             std::to_string(hostWrites[match->end].line));
    }
    return failed ? 1 : 0;
}

// The same command on the emulated board in-process and through the kernel must make the same
// writes; the kernel path begins with one write of its own device, the resting value right
// after the claim, for which the emulated board has no claim. Nothing else may come first.
int Same(const std::string& kernelPath, const std::string& emulatedPath) {
    std::string error;
    std::vector<Access> kernel, emulated;
    if (!tracematch::ReadTrace(kernelPath, &kernel, &error) ||
        !tracematch::ReadTrace(emulatedPath, &emulated, &error)) {
        Fail(error);
        return 1;
    }
    kernel = tracematch::Writes(kernel);
    emulated = tracematch::Writes(emulated);
    const bool resting = !kernel.empty() && (kernel[0].address & 3) == 2 &&
                         kernel[0].value == wiring::kRestingControl;
    if (!resting || kernel.size() != emulated.size() + 1) {
        Fail("the guest made " + std::to_string(kernel.size()) +
             " writes, the emulated board saw " + std::to_string(emulated.size()) +
             "; the guest's may differ by one resting write first, and its first is " +
             (kernel.empty() ? std::string("none") : tracematch::Describe(kernel[0])));
        return 1;
    }
    for (size_t i = 0; i < emulated.size(); ++i) {
        const Access& k = kernel[1 + i];
        if (k.address != emulated[i].address || k.value != emulated[i].value) {
            Fail("guest line " + std::to_string(k.line) + " (" + tracematch::Describe(k) +
                 ") differs from the emulated board's line " + std::to_string(emulated[i].line) +
                 " (" + tracematch::Describe(emulated[i]) + ")");
            return 1;
        }
    }
    Say(std::to_string(emulated.size()) + " writes the same as on the emulated board, after " +
        "the kernel path's resting write at the claim");
    return 0;
}

int Rules(const std::string& rulesPath) {
    std::string error;
    tracematch::StepRecord record;
    if (!tracematch::ReadRules(rulesPath, &record, &error)) {
        Fail(error);
        return 1;
    }
    if (record.rules.empty()) Say("no rule broken");
    // One line per kind of rule broken, in the order they came: how often, from which host
    // trace lines, and how long each bad state lasted.
    std::vector<std::string> kinds;
    std::map<std::string, std::pair<std::string, std::string>> seen; // lines, durations
    for (const tracematch::BrokenRule& r : record.rules) {
        if (!seen.count(r.text)) kinds.push_back(r.text);
        auto& [lines, durations] = seen[r.text];
        lines += (lines.empty() ? "" : ",") + std::to_string(r.line);
        if (r.lasting)
            durations +=
                (durations.empty() ? "" : ", ") +
                (r.lasted < 0 ? std::string("still at the end") : std::to_string(r.lasted) + " us");
    }
    for (const std::string& kind : kinds) {
        const auto& [lines, durations] = seen[kind];
        Say(kind + " (host lines " + lines + ")" +
            (durations.empty() ? "" : ", lasting " + durations));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool killed = args.size() == 6 && args[0] == "step" && args[5] == "--killed";
    const bool stopped = args.size() == 7 && args[0] == "step" && args[5] == "--stopped" &&
                         std::atoi(args[6].c_str()) > 0;
    if ((args.size() == 5 && args[0] == "step") || killed || stopped) {
        stepName = args[1];
        return Step(args[2], args[3], args[4], killed || stopped,
                    stopped ? std::atoi(args[6].c_str()) : 0);
    }
    if (args.size() == 4 && args[0] == "same") {
        stepName = args[1];
        return Same(args[2], args[3]);
    }
    if (args.size() == 3 && args[0] == "rules") {
        stepName = args[1];
        return Rules(args[2]);
    }
    if (args.size() == 2 && args[0] == "gpio") return CheckGpioSim(args[1]);
    std::fprintf(stderr, "usage: morvenix-vmcheck step NAME GUEST.trace HOST.trace HOST.rules "
                         "[--killed | --stopped MS]\n       morvenix-vmcheck same NAME GUEST.trace "
                         "EMULATED.trace\n       morvenix-vmcheck rules NAME HOST.rules\n"
                         "       morvenix-vmcheck gpio CONSOLE.log\n");
    return 2;
}
