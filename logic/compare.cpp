// Sums are first compared as sets of products (literals sorted, repeats dropped), which settles
// maps that differ only in row order at once; only sums that differ as written go through the
// truth table, over the pins either one reads (at most 22 on these packages).
#include "logic/compare.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace logic {

namespace {

using Product = std::vector<PinLiteral>;

std::set<std::vector<std::pair<int, bool>>> Normal(const Sum& sum) {
    std::set<std::vector<std::pair<int, bool>>> out;
    for (const Product& p : sum.products) {
        std::vector<std::pair<int, bool>> literals;
        for (const PinLiteral& l : p)
            literals.emplace_back(l.pin, l.inverted);
        std::sort(literals.begin(), literals.end());
        literals.erase(std::unique(literals.begin(), literals.end()), literals.end());
        out.insert(std::move(literals));
    }
    return out;
}

// A product as masks over the support: the bits that must be 1 and those that must be 0.
struct Masks {
    uint32_t ones = 0, zeros = 0;
};

std::vector<Masks> MasksOf(const Sum& sum, const std::vector<int>& support) {
    std::vector<Masks> out;
    for (const Product& p : sum.products) {
        Masks m;
        for (const PinLiteral& l : p) {
            const auto at = std::lower_bound(support.begin(), support.end(), l.pin);
            const uint32_t bit = 1u << (at - support.begin());
            (l.inverted ? m.zeros : m.ones) |= bit;
        }
        if ((m.ones & m.zeros) == 0) out.push_back(m);
    }
    return out;
}

bool Value(const std::vector<Masks>& sum, uint32_t x) {
    for (const Masks& m : sum)
        if ((x & m.ones) == m.ones && (x & m.zeros) == 0) return true;
    return false;
}

void AddSupport(const Sum& sum, std::vector<int>* support) {
    for (const Product& p : sum.products)
        for (const PinLiteral& l : p)
            support->push_back(l.pin);
}

std::string LevelsText(const Disagreement& d) {
    if (d.levels.empty()) return "at any levels";
    std::string text = "with";
    for (size_t i = 0; i < d.levels.size(); ++i)
        text += std::string(i ? ", pin " : " pin ") + std::to_string(d.levels[i].pin) +
                (d.levels[i].high ? " high" : " low");
    return text;
}

const char* RoleName(PinRole role) {
    switch (role) {
    case PinRole::Combinational:
        return "a combinational output";
    case PinRole::Registered:
        return "a registered output";
    case PinRole::NotDriven:
        break;
    }
    return "not driven (an input or unused)";
}

struct Names {
    const std::string &a, &b;
};

void CompareOutput(const OutputLogic& x, const OutputLogic& y, const Names& n,
                   std::vector<LogicDifference>* out) {
    auto add = [&](const std::string& text) { out->push_back({x.pin, text}); };
    if (x.role != y.role) {
        add(std::string(RoleName(x.role)) + " in " + n.a + ", " + RoleName(y.role) + " in " + n.b);
        return;
    }
    if (x.role == PinRole::NotDriven) return;
    Disagreement d;
    const bool samePin = SameFunction(x.sum, y.sum, x.activeHigh != y.activeHigh, &d);
    if (x.activeHigh != y.activeHigh)
        add(std::string("active ") + (x.activeHigh ? "high" : "low") + " in " + n.a +
            ", active " + (y.activeHigh ? "high" : "low") + " in " + n.b +
            (samePin ? " (the pin's function is the same)" : ""));
    if (!samePin) {
        // The sums disagree at the pin there: A's value, turned into the level it shows.
        const bool pa = d.a == x.activeHigh, pb = !pa;
        add(std::string(x.role == PinRole::Registered ? "the level loaded at the clock differs: "
                                                      : "the function differs: ") +
            LevelsText(d) + " the pin is " + (pa ? "high" : "low") + " in " + n.a + ", " +
            (pb ? "high" : "low") + " in " + n.b);
    }
    if (!SameFunction(x.enable, y.enable, false, &d))
        add("the enable differs: " + LevelsText(d) + " the pin is " +
            (d.a ? "driven" : "not driven") + " in " + n.a + ", " +
            (d.b ? "driven" : "not driven") + " in " + n.b);
}

void CompareRow(const char* name, const Model& a, const Model& b, int row, const Names& n,
                std::vector<LogicDifference>* out) {
    Disagreement d;
    if (SameFunction(RowSum(a, row), RowSum(b, row), false, &d)) return;
    out->push_back({0, std::string(name) + " differs: " + LevelsText(d) + " it is " +
                           (d.a ? "true" : "false") + " in " + n.a + ", " +
                           (d.b ? "true" : "false") + " in " + n.b});
}

} // namespace

bool SameFunction(const Sum& a, const Sum& b, bool invertB, Disagreement* where) {
    if (!invertB && Normal(a) == Normal(b)) return true;
    std::vector<int> support;
    AddSupport(a, &support);
    AddSupport(b, &support);
    std::sort(support.begin(), support.end());
    support.erase(std::unique(support.begin(), support.end()), support.end());
    const std::vector<Masks> ma = MasksOf(a, support), mb = MasksOf(b, support);
    const uint64_t count = uint64_t{1} << support.size();
    for (uint64_t x = 0; x < count; ++x) {
        const bool va = Value(ma, static_cast<uint32_t>(x));
        const bool vb = Value(mb, static_cast<uint32_t>(x)) != invertB;
        if (va == vb) continue;
        where->levels.clear();
        for (size_t i = 0; i < support.size(); ++i)
            where->levels.push_back({support[i], ((x >> i) & 1) != 0});
        where->a = va;
        where->b = vb;
        return false;
    }
    return true;
}

std::vector<LogicDifference> CompareLogic(const Model& a, const Model& b, const std::string& nameA,
                                          const std::string& nameB) {
    const Names n{nameA, nameB};
    std::vector<LogicDifference> out;
    if (a.layout.v10 && b.layout.v10) {
        CompareRow("AR", a, b, a.layout.arRow, n, &out);
        CompareRow("SP", a, b, a.layout.spRow, n, &out);
    }
    if (a.powerDownPin != b.powerDownPin) {
        const int pin = a.powerDownPin ? a.powerDownPin : b.powerDownPin;
        out.push_back({0, "pin " + std::to_string(pin) + " is the power-down input in " +
                              (a.powerDownPin ? nameA : nameB) + " only"});
    }
    const std::vector<OutputLogic> x = OutputsOf(a), y = OutputsOf(b);
    std::vector<LogicDifference> pins;
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        CompareOutput(x[i], y[i], n, &pins);
    std::stable_sort(pins.begin(), pins.end(),
                     [](const LogicDifference& p, const LogicDifference& q) { return p.pin < q.pin; });
    out.insert(out.end(), pins.begin(), pins.end());
    return out;
}

std::vector<LogicDifference> CompareOutputs(const std::vector<OutputLogic>& a,
                                            const std::vector<OutputLogic>& b,
                                            const std::string& nameA, const std::string& nameB) {
    const Names n{nameA, nameB};
    std::set<int> pins;
    for (const auto* side : {&a, &b})
        for (const OutputLogic& o : *side)
            pins.insert(o.pin);
    auto at = [](const std::vector<OutputLogic>& side, int pin) {
        for (const OutputLogic& o : side)
            if (o.pin == pin) return o;
        OutputLogic none;
        none.pin = pin;
        return none;
    };
    std::vector<LogicDifference> out;
    for (int pin : pins)
        CompareOutput(at(a, pin), at(b, pin), n, &out);
    return out;
}

} // namespace logic
