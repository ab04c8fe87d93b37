// Vector conditions as the JEDEC standard defines them: 0 1 drive, X drives the X field's
// level (unknown without one), C and K pulse 0-1-0 and 1-0-1, F N H L Z leave the pin to the
// device, P on the clock pin preloads the registered outputs from the 0/1 on their pins.
// Levels hold from one vector to the next, so a clock that goes from 0 to 1 clocks too.
#include "logic/vectors.h"

#include <map>

#include "logic/simulator.h"

namespace logic {

namespace {

bool IsPowerPin(const Layout& l, int pin) {
    return pin == l.groundPin || pin == l.supplyPin;
}

char Seen(const Simulator& sim, int pin) {
    Level level;
    if (!sim.Drives(pin, &level)) return 'Z';
    return level == Level::High ? 'H' : level == Level::Low ? 'L' : 'X';
}

// The level a condition drives: C starts low and K high; F N H L Z leave the pin alone. False
// for a character that drives nothing this simulation can apply.
bool DriveOf(char c, int defaultLevel, Drive* drive) {
    switch (c) {
    case '0':
    case 'C':
        *drive = Drive::Low;
        return true;
    case '1':
    case 'K':
        *drive = Drive::High;
        return true;
    case 'X':
        *drive = defaultLevel < 0 ? Drive::Unknown : (defaultLevel ? Drive::High : Drive::Low);
        return true;
    case 'F':
    case 'N':
    case 'H':
    case 'L':
    case 'Z':
        *drive = Drive::Float;
        return true;
    default:
        return false;
    }
}

std::string Refusal(char c, int clockPin) {
    if (c == 'P') return "P (preload) belongs on the clock pin " + std::to_string(clockPin);
    if (c >= '2' && c <= '9')
        return std::string("condition '") + c +
               "' drives a super voltage, which only a hardware tester applies";
    if (c == 'B') return "B (buried register preload): this device has no buried registers";
    return std::string("'") + c + "' is not a test condition";
}

struct Applied {
    bool preload = false;
    Drive clock = Drive::Float; // the clock's level, applied after the other inputs settle
    bool clocked = false;       // the vector has a condition for the clock pin
    std::string problem;        // a condition that cannot be applied
    int problemPin = 0;
};

// Steady levels of every pin but the clock.
Applied Apply(const Model& model, const std::vector<int>& pins, const std::string& conds,
              int defaultLevel, Simulator* sim) {
    Applied a;
    const Layout& l = model.layout;
    for (size_t i = 0; i < pins.size(); ++i) {
        const int pin = pins[i];
        const char c = conds[i];
        if (IsPowerPin(l, pin)) continue;
        Drive drive;
        if (pin == l.clockPin && c == 'P') {
            a.preload = true;
        } else if (!DriveOf(c, defaultLevel, &drive)) {
            if (a.problem.empty()) {
                a.problem = Refusal(c, l.clockPin);
                a.problemPin = pin;
            }
        } else if (pin == l.clockPin) {
            a.clock = drive;
            a.clocked = true;
        } else {
            sim->SetDrive(pin, drive);
        }
    }
    return a;
}

// A vector's pulses: each C or K pin goes to its other level and back. The clock's edges
// load the registers; on other pins a pulse can still act through an asynchronous reset.
void Pulse(const std::vector<int>& pins, const std::string& conds, int clockPin, Simulator* sim) {
    for (const bool first : {true, false}) {
        bool moved = false, clock = false;
        Drive clockLevel = Drive::Low;
        for (size_t i = 0; i < pins.size(); ++i) {
            const char c = conds[i];
            if (c != 'C' && c != 'K') continue;
            const Drive level = (c == 'C') == first ? Drive::High : Drive::Low;
            if (pins[i] == clockPin) {
                clock = true;
                clockLevel = level;
            } else {
                sim->SetDrive(pins[i], level);
                moved = true;
            }
        }
        if (clock)
            sim->SetClock(clockLevel);
        else if (moved)
            sim->Settle();
    }
}

// One run of the vectors in order from power-up, X conditions driving `defaultLevel`.
VectorRun RunOnce(const Model& model, const std::vector<int>& pins,
                  const std::map<long, const VectorField*>& ordered, int defaultLevel) {
    const Layout& l = model.layout;
    VectorRun out;
    Simulator sim(model);
    for (const auto& [number, v] : ordered) {
        const std::string& conds = v->conditions;
        const Applied a = Apply(model, pins, conds, defaultLevel, &sim);
        ++out.total;
        if (!a.problem.empty()) {
            out.failures.push_back({number, a.problemPin, 0, 0, a.problem});
            continue;
        }
        if (a.preload) {
            sim.Settle();
            for (size_t i = 0; i < pins.size(); ++i)
                if (conds[i] == '0' || conds[i] == '1')
                    sim.Preload(pins[i], conds[i] == '1' ? Level::High : Level::Low);
            sim.Settle();
        } else {
            // Inputs settle before the clock moves, so the registers see them (set-up time).
            sim.Settle();
            if (a.clocked) sim.SetClock(a.clock);
            Pulse(pins, conds, l.clockPin, &sim);
        }
        bool ok = true;
        for (size_t i = 0; i < pins.size(); ++i) {
            const char want = conds[i];
            if ((want != 'H' && want != 'L' && want != 'Z') || IsPowerPin(l, pins[i])) continue;
            const char got = Seen(sim, pins[i]);
            if (got == want) continue;
            ok = false;
            out.failures.push_back({number, pins[i], want, got, ""});
        }
        if (ok) ++out.passed;
    }
    return out;
}

} // namespace

bool RunVectors(const Model& model, const JedecFields& fields, VectorRun* run, std::string* error) {
    const Layout& l = model.layout;
    std::vector<int> pins = fields.pinList;
    if (pins.empty()) {
        const int count = fields.pinCount ? fields.pinCount : l.pins;
        for (int p = 1; p <= count; ++p)
            pins.push_back(p);
    }
    for (int p : pins)
        if (p < 1 || p > l.pins) {
            *error = "the pin list names pin " + std::to_string(p) + ", but the device has " +
                     std::to_string(l.pins) + " pins; check the P field and --type";
            return false;
        }
    // Later vectors of the same number replace earlier ones; they run in number order.
    std::map<long, const VectorField*> ordered;
    for (const VectorField& v : fields.vectors)
        ordered[v.number] = &v;
    for (const auto& [number, v] : ordered)
        if (v->conditions.size() != pins.size()) {
            *error = "line " + std::to_string(v->line) + ": vector " + std::to_string(number) +
                     " has " + std::to_string(v->conditions.size()) + " conditions for " +
                     std::to_string(pins.size()) + " pins; check the V field";
            return false;
        }

    VectorRun out = RunOnce(model, pins, ordered, fields.defaultLevel);
    // Without an X field a tester drives X conditions at 0 or at 1. An output the three-valued
    // run leaves unknown still passes when it is right at both levels: the logic around the X
    // (A + /A, say) decides it whatever the tester drives.
    if (fields.defaultLevel < 0) {
        const VectorRun low = RunOnce(model, pins, ordered, 0);
        const VectorRun high = RunOnce(model, pins, ordered, 1);
        auto failsIn = [](const VectorRun& r, const Failure& f) {
            for (const Failure& g : r.failures)
                if (g.vector == f.vector && g.pin == f.pin) return true;
            return false;
        };
        std::vector<Failure> kept;
        for (const Failure& f : out.failures)
            if (f.got != 'X' || failsIn(low, f) || failsIn(high, f)) kept.push_back(f);
        out.failures = std::move(kept);
        long last = -1;
        int failing = 0;
        for (const Failure& f : out.failures)
            if (f.vector != last) {
                ++failing;
                last = f.vector;
            }
        out.passed = out.total - failing;
    }
    *run = std::move(out);
    return true;
}

} // namespace logic
