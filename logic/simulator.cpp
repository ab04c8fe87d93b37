// The chip's behaviour, from the data sheets: the 16V8/20V8 register loads the OR through its
// XOR and its pin always shows /Q; the 22V10 register loads the OR (or 1 under SP) and shows Q
// or /Q by S0, AR clears it at once. Registered feedback is /Q, combinational feedback is the
// pin itself. Settling repeats until nothing changes; a loop that never rests goes unknown.
#include "logic/simulator.h"

#include "device/device.h"

namespace logic {

namespace {

Level Not(Level v) {
    return v == Level::Unknown ? v : (v == Level::Low ? Level::High : Level::Low);
}
Level FromDrive(Drive d) {
    return d == Drive::Low ? Level::Low : d == Drive::High ? Level::High : Level::Unknown;
}
// A register that may or may not have loaded: it keeps a value only both cases agree on.
Level Either(Level a, Level b) {
    return a == b ? a : Level::Unknown;
}

constexpr int kSettleRounds = 64; // far more than the longest chain of feedback through pins

} // namespace

Simulator::Simulator(const Model& model)
    : model_(model), q_(model.cells.size(), Level::Low),
      pins_(static_cast<size_t>(model.layout.pins) + 1, Level::Unknown),
      drive_(pins_.size(), Drive::Float), kept_(pins_.size(), Level::Unknown),
      enabled_(pins_.size(), Level::Low), keepers_(galinfo[model.layout.type].keepers) {
    if (!keepers_)
        for (Level& k : kept_)
            k = Level::High;
    Settle();
}

void Simulator::SetDrive(int pin, Drive drive) {
    drive_[pin] = drive;
}

void Simulator::SetClock(Drive drive) {
    const int pin = model_.layout.clockPin;
    const Level before = pins_[pin];
    const Level after = drive == Drive::Float ? kept_[pin] : FromDrive(drive);
    // The registers load what the array gave while the clock was still low (set-up time).
    if (clockKnown_ && before != Level::High && after != Level::Low && before != after) {
        const std::vector<Level> old = q_;
        ClockEdge();
        if (before == Level::Unknown || after == Level::Unknown)
            for (size_t i = 0; i < q_.size(); ++i)
                q_[i] = Either(q_[i], old[i]);
    }
    clockKnown_ = true;
    drive_[pin] = drive;
    Settle();
}

bool Simulator::PoweredDown() const {
    return model_.powerDownPin && pins_[model_.powerDownPin] == Level::High;
}

void Simulator::ClockEdge() {
    if (PoweredDown()) return;
    const Layout& l = model_.layout;
    const Level preset = l.v10 ? TermValue(l.spRow) : Level::Low;
    // Every register samples the array as it stood before the edge, so all are loaded at once.
    std::vector<Level> next = q_;
    for (const Macrocell& cell : model_.cells) {
        if (cell.function != Function::Registered) continue;
        const Level sum = SumOf(cell);
        Level& q = next[cell.index];
        if (!l.v10) {
            q = cell.activeHigh ? Not(sum) : sum; // the XOR sits before the register
        } else if (preset == Level::High) {
            q = Level::High;
        } else {
            q = preset == Level::Low ? sum : Either(sum, Level::High);
        }
    }
    q_ = std::move(next);
}

void Simulator::Preload(int pin, Level level) {
    const Macrocell* cell = CellAt(model_, pin);
    if (!cell || cell->function != Function::Registered) return;
    const bool pinShowsQ = model_.layout.v10 && cell->activeHigh;
    q_[cell->index] = pinShowsQ ? level : Not(level);
}

Level Simulator::ColumnValue(int pair) const {
    const int pin = model_.columnPins[pair];
    const Macrocell* cell = CellAt(model_, pin);
    if (cell && cell->function == Function::Registered) return Not(q_[cell->index]);
    return pins_[pin];
}

Level Simulator::TermValue(int row) const {
    const Term& term = model_.terms[row];
    if (term.AlwaysFalse()) return Level::Low;
    Level v = Level::High;
    for (int c : term.columns) {
        Level col = ColumnValue(c / 2);
        if (c % 2) col = Not(col);
        if (col == Level::Low) return Level::Low;
        if (col == Level::Unknown) v = Level::Unknown;
    }
    return v;
}

Level Simulator::SumOf(const Macrocell& cell) const {
    Level v = Level::Low;
    for (int r = cell.firstRow; r < cell.firstRow + cell.rowCount; ++r) {
        const Level t = TermValue(r);
        if (t == Level::High) return t;
        if (t == Level::Unknown) v = t;
    }
    return v;
}

Level Simulator::EnableOf(const Macrocell& cell) const {
    if (cell.function == Function::Input) return Level::Low;
    switch (cell.enable) {
    case Enable::Always:
        return Level::High;
    case Enable::OePin:
        return Not(pins_[model_.layout.oePin]);
    case Enable::Term:
        break;
    }
    return TermValue(cell.oeRow);
}

Level Simulator::OutputOf(const Macrocell& cell) const {
    if (cell.function == Function::Registered) {
        const Level q = q_[cell.index];
        return model_.layout.v10 && cell.activeHigh ? q : Not(q);
    }
    const Level sum = SumOf(cell);
    return cell.activeHigh ? sum : Not(sum);
}

Level Simulator::Resolve(int pin, const Level* device, Level enable) const {
    const Drive d = drive_[pin];
    const Level outside = d == Drive::Float ? kept_[pin] : FromDrive(d);
    if (!device || enable == Level::Low) return outside;
    if (enable == Level::High) return *device;
    return Either(*device, outside);
}

bool Simulator::Drives(int pin, Level* level) const {
    const Level enable = enabled_[pin];
    if (enable == Level::Low) return false;
    *level = enable == Level::High ? pins_[pin] : Level::Unknown;
    return true;
}

void Simulator::Settle() {
    const Layout& l = model_.layout;
    // Powered down, the outputs hold; only the power-down pin itself follows its drive.
    if (model_.powerDownPin) {
        const int pin = model_.powerDownPin;
        pins_[pin] = Resolve(pin, nullptr, Level::Low);
        if (PoweredDown()) return;
    }
    std::vector<bool> restless(pins_.size(), false);
    for (int round = 0; round < 2 * kSettleRounds; ++round) {
        bool changed = false;
        if (l.v10) {
            const Level reset = TermValue(l.arRow);
            for (const Macrocell& cell : model_.cells) {
                if (cell.function != Function::Registered) continue;
                Level& q = q_[cell.index];
                const Level next = reset == Level::High      ? Level::Low
                                   : reset == Level::Unknown ? Either(q, Level::Low)
                                                             : q;
                changed = changed || next != q;
                q = next;
            }
        }
        std::vector<Level> next(pins_.size(), Level::Unknown);
        for (int pin = 1; pin <= l.pins; ++pin) {
            const Macrocell* cell = CellAt(model_, pin);
            if (!cell) {
                next[pin] = Resolve(pin, nullptr, Level::Low);
                continue;
            }
            const Level out = OutputOf(*cell);
            enabled_[pin] = EnableOf(*cell);
            next[pin] = Resolve(pin, &out, enabled_[pin]);
        }
        for (int pin = 1; pin <= l.pins; ++pin) {
            // A pin still changing after many rounds oscillates: it stays unknown.
            if (next[pin] != pins_[pin] && round >= kSettleRounds) restless[pin] = true;
            if (restless[pin]) next[pin] = Level::Unknown;
            changed = changed || next[pin] != pins_[pin];
        }
        pins_ = std::move(next);
        if (!changed) break;
    }
    if (keepers_)
        for (int pin = 1; pin <= l.pins; ++pin)
            kept_[pin] = pins_[pin];
}

} // namespace logic
