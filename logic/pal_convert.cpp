// Each PAL row is written to a GAL row column by column: every connected column of the PAL
// becomes the GAL's column for the same pin and sense (a pin taken both ways too, so that any
// reader of the fuses sees the PAL's rows), and a row of the PAL with everything connected
// stays the GAL's all-0 row. A type whose columns match the GAL's (PAL16L8 and the 16V8's
// complex mode, say) so keeps every fuse number; one whose columns do not (any PAL onto a
// 22V10) is laid out afresh. A registered output's feedback is /Q on both sides, which is the
// pin's level wherever the output is active low; only an active-high registered output of a
// 22V10 shows Q, so a literal of it is written inverted there.
#include "logic/pal_convert.h"

#include <algorithm>

#include "device/device.h"
#include "jedec/jedec_fields.h"
#include "logic/layout.h"
#include "logic/model.h"

namespace logic {

namespace {

constexpr int kMapEntries = 10000;

Sum PalRow(const PalType& type, const char* fuses, int row) {
    Sum sum;
    std::vector<PinLiteral> product;
    for (int c = 0; c < type.columns; ++c)
        if (fuses[row * type.columns + c] == 0)
            product.push_back({type.columnPins[static_cast<size_t>(c / 2)], c % 2 == 1});
    for (const PinLiteral& a : product)
        for (const PinLiteral& b : product)
            if (a.pin == b.pin && a.inverted != b.inverted) return sum;
    sum.products.push_back(std::move(product));
    return sum;
}

void AddRows(const PalType& type, const char* fuses, int first, int count, Sum* sum) {
    for (int r = first; r < first + count; ++r)
        for (auto& product : PalRow(type, fuses, r).products)
            sum->products.push_back(std::move(product));
}

std::string PinText(int pin) {
    return "pin " + std::to_string(pin);
}

// A row of the PAL as its fuses stand: the literals of its connected columns, a pin taken
// both ways included, so that the GAL's row reads as the PAL's does to any reader of fuses.
struct PalRowFuses {
    bool allZero = false; // every column connected: nothing to write, the GAL's row stays 0
    bool neverTrue = false;
    std::vector<PinLiteral> literals;
};

struct PalCell {
    int pin = 0;
    bool registered = false, activeHigh = false;
    bool enableRow = false; // its first row is its enable term
    PalRowFuses enable;
    std::vector<PalRowFuses> rows;
};

PalRowFuses ReadPalRow(const PalType& type, const char* fuses, int row) {
    PalRowFuses r;
    r.allZero = true;
    for (int c = 0; c < type.columns; ++c) {
        if (fuses[row * type.columns + c] != 0) {
            r.allZero = false;
            continue;
        }
        r.literals.push_back({type.columnPins[static_cast<size_t>(c / 2)], c % 2 == 1});
    }
    r.neverTrue = PalRow(type, fuses, row).products.empty();
    return r;
}

std::vector<PalCell> PalCells(const PalType& type, const char* fuses,
                              const std::vector<OutputLogic>& outputs) {
    std::vector<PalCell> cells;
    for (int k = 0; k < type.outputs; ++k) {
        PalCell cell;
        cell.pin = outputs[static_cast<size_t>(k)].pin;
        cell.activeHigh = outputs[static_cast<size_t>(k)].activeHigh;
        cell.registered = PalIsRegistered(type, k);
        cell.enableRow = type.enableRows && !cell.registered;
        int first = PalFirstRow(type, k), count = type.rows[static_cast<size_t>(k)];
        if (cell.enableRow) {
            cell.enable = ReadPalRow(type, fuses, first++);
            --count;
        }
        for (int r = first; r < first + count; ++r)
            cell.rows.push_back(ReadPalRow(type, fuses, r));
        cells.push_back(std::move(cell));
    }
    return cells;
}

const PalCell* CellOn(const std::vector<PalCell>& cells, int pin) {
    for (const PalCell& c : cells)
        if (c.pin == pin) return &c;
    return nullptr;
}

// The GAL's rows being written, with the pins' columns of one mode.
struct Writer {
    const Layout& layout;
    Mode mode;
    const std::vector<PalCell>& pal;
    std::vector<char>* fuses;
    std::string* why;

    bool Row(int row, const std::vector<PinLiteral>& product) {
        char* f = fuses->data() + row * layout.columns;
        std::fill(f, f + layout.columns, 1);
        for (const PinLiteral& l : product) {
            const int column = ColumnOfPin(layout, mode, l.pin);
            if (column < 0) {
                *why = "the PAL reads " + PinText(l.pin) + ", which the " +
                       galinfo[layout.type].name +
                       (layout.v10 ? "" : std::string(" in ") + ModeName(mode) + " mode") +
                       " cannot read";
                return false;
            }
            const PalCell* feedback = CellOn(pal, l.pin);
            const bool flip = layout.v10 && feedback && feedback->registered &&
                              feedback->activeHigh;
            f[column + ((l.inverted != flip) ? 1 : 0)] = 0;
        }
        return true;
    }

    bool Sum(const PalCell& cell, int first, int count) {
        std::vector<const PalRowFuses*> rows;
        for (const PalRowFuses& r : cell.rows)
            if (!r.allZero) rows.push_back(&r);
        // Rows that are never true are kept as they stand while there is room for them.
        if (static_cast<int>(rows.size()) > count)
            rows.erase(std::remove_if(rows.begin(), rows.end(),
                                      [](const PalRowFuses* r) { return r->neverTrue; }),
                       rows.end());
        if (static_cast<int>(rows.size()) > count) {
            *why = PinText(cell.pin) + " needs " + std::to_string(rows.size()) +
                   " product terms, the " + galinfo[layout.type].name + " has " +
                   std::to_string(count) + " there" +
                   (layout.v10 ? "" : std::string(" in ") + ModeName(mode) + " mode");
            return false;
        }
        for (size_t i = 0; i < rows.size(); ++i)
            if (!Row(first + static_cast<int>(i), rows[i]->literals)) return false;
        return true;
    }

    // The enable row: the PAL's own, /OE for a register (the 22V10's), or always true.
    bool Enable(const PalCell& cell, int oePin, int row) {
        if (cell.enableRow) return cell.enable.allZero || Row(row, cell.enable.literals);
        if (cell.registered) return Row(row, {PinLiteral{oePin, true}});
        return Row(row, {});
    }
};

bool WriteV8(const Layout& l, Mode mode, const std::vector<PalCell>& pal,
             std::vector<char>* fuses, std::string* why) {
    std::fill(fuses->begin(), fuses->end(), 0);
    char* f = fuses->data();
    std::fill(f + l.ptdFuse, f + l.ptdFuse + l.termRows, 1);
    f[l.synFuse] = mode != Mode::Registered;
    f[l.ac0Fuse] = mode != Mode::Simple;
    Writer w{l, mode, pal, fuses, why};
    for (int n = 0; n < l.cells; ++n) {
        const int pin = RowsOf(l, n, mode, false).pin;
        const PalCell* out = CellOn(pal, pin);
        const bool registered = out && out->registered;
        if (registered && mode != Mode::Registered) {
            *why = PinText(pin) + " is registered";
            return false;
        }
        if (mode == Mode::Simple) {
            const int centre = l.cells / 2;
            if (!out && (n == centre - 1 || n == centre)) {
                *why = PinText(pin) + " would be driven in simple mode";
                return false;
            }
            if (out && out->enableRow) {
                *why = PinText(pin) + " has an enable term";
                return false;
            }
        }
        f[l.ac1Fuse + n] = !registered && !(mode == Mode::Simple && out);
        if (!out) continue; // undriven: an input, its enable row left false
        f[l.xorFuse + n] = out->activeHigh;
        const CellRows rows = RowsOf(l, n, mode, f[l.ac1Fuse + n] != 0);
        if (rows.oeRow >= 0 && !w.Enable(*out, l.oePin, rows.oeRow)) return false;
        if (!w.Sum(*out, rows.firstRow, rows.rowCount)) return false;
    }
    return true;
}

bool WriteV10(const Layout& l, const std::vector<PalCell>& pal, int oePin,
              std::vector<char>* fuses, std::string* why) {
    std::fill(fuses->begin(), fuses->end(), 0); // AR and SP never true
    char* f = fuses->data();
    Writer w{l, Mode::Simple, pal, fuses, why};
    for (int n = 0; n < l.cells; ++n) {
        const CellRows rows = RowsOf(l, n, Mode::Simple, false);
        const PalCell* out = CellOn(pal, rows.pin);
        f[l.s0Fuse + 2 * n] = out && out->activeHigh;
        f[l.s0Fuse + 2 * n + 1] = !out || !out->registered;
        if (!out) continue; // undriven: its enable row false
        if (!w.Enable(*out, oePin, rows.oeRow) || !w.Sum(*out, rows.firstRow, rows.rowCount))
            return false;
    }
    return true;
}

std::string PinsText(const std::vector<int>& pins) {
    std::string text;
    for (size_t i = 0; i < pins.size(); ++i)
        text += (i ? ", " : "") + std::to_string(pins[i]);
    return text;
}

bool CellsHold(const PalType& type, const Layout& l, std::string* why) {
    std::vector<int> missing, cells;
    for (int n = 0; n < l.cells; ++n)
        cells.push_back(RowsOf(l, n, Mode::Simple, false).pin);
    for (int k = 0; k < type.outputs; ++k)
        if (CellOfPin(l, PalOutputPin(type, k)) < 0) missing.push_back(PalOutputPin(type, k));
    if (missing.empty()) return true;
    std::sort(cells.begin(), cells.end());
    *why = std::string("the ") + galinfo[l.type].name + " is too small: the " + type.name +
           " drives " + std::to_string(type.outputs) + " pins, the " + galinfo[l.type].name +
           " has macrocells on pins " + std::to_string(cells.front()) + " to " +
           std::to_string(cells.back()) + " only (pin" + (missing.size() > 1 ? "s " : " ") +
           PinsText(missing) + " of the PAL left over)";
    return false;
}

// "the GAL16V8 or ATF16V8B"
std::string TargetNames(const PalType& type) {
    const std::vector<int> targets = PalTargets(type);
    std::string names = "the";
    for (size_t i = 0; i < targets.size(); ++i)
        names += std::string(i == 0 ? " " : i + 1 == targets.size() ? " or " : ", ") +
                 galinfo[targets[i]].name;
    return names;
}

} // namespace

std::vector<OutputLogic> PalOutputs(const PalType& type, const char* fuses) {
    std::vector<OutputLogic> outputs;
    for (int k = 0; k < type.outputs; ++k) {
        OutputLogic out;
        out.pin = PalOutputPin(type, k);
        const bool registered = PalIsRegistered(type, k);
        const bool enableRow = type.enableRows && !registered;
        const int first = PalFirstRow(type, k), rows = type.rows[static_cast<size_t>(k)];
        AddRows(type, fuses, first + (enableRow ? 1 : 0), rows - (enableRow ? 1 : 0), &out.sum);
        if (enableRow)
            out.enable = PalRow(type, fuses, first);
        else if (registered)
            out.enable.products.push_back({PinLiteral{PalOePin(type), true}});
        else
            out.enable.products.emplace_back();
        switch (type.polarity) {
        case PalPolarity::Low:
            break;
        case PalPolarity::High:
            out.activeHigh = true;
            break;
        case PalPolarity::Programmable:
            out.activeHigh = fuses[PalArrayFuses(type) + k] != 0;
            break;
        case PalPolarity::Complement:
            out.activeHigh = k == 0;
            break;
        }
        if (!out.enable.products.empty())
            out.role = registered ? PinRole::Registered : PinRole::Combinational;
        outputs.push_back(std::move(out));
    }
    return outputs;
}

bool PalFuseCountFits(const PalType& type, int qf, int dataEnd, std::string* reason) {
    const std::string own = "a " + std::string(type.name) + " has " + std::to_string(type.fuses);
    if (qf && qf != type.fuses) {
        std::string others;
        for (const PalType* t : PalTypesOfFuseCount(qf))
            others += (others.empty() ? "" : ", ") + std::string(t->name);
        *reason = "the dump has " + std::to_string(qf) + " fuses (QF), " + own + " fuses" +
                  (others.empty() ? "" : "; " + others + " dumps have " + std::to_string(qf)) +
                  ": check --from";
        return false;
    }
    if (dataEnd > type.fuses) {
        *reason = "the dump sets fuses up to " + std::to_string(dataEnd - 1) + ", past the " +
                  std::to_string(type.fuses) + " of a " + type.name + ": check --from";
        return false;
    }
    if (!qf && dataEnd != type.fuses) {
        *reason = "the dump gives no fuse count (QF) and its fuse data ends at fuse " +
                  std::to_string(dataEnd - 1) + "; " + own + " fuses (0 to " +
                  std::to_string(type.fuses - 1) + "): check --from";
        return false;
    }
    return true;
}

int PalFuseDataEnd(std::string_view text) {
    return FuseDataEnd(text);
}

std::vector<int> PalTargets(const PalType& type) {
    if (type.refusal) return {};
    if (type.pins == 20) return {GAL16V8, ATF16V8B};
    if (type.sameAs22V10 || type.outputs > 8) return {GAL22V10, ATF22V10B, ATF22V10C, GAL20V8};
    return {GAL20V8, GAL22V10, ATF22V10B, ATF22V10C};
}

bool ConvertPal(const PalType& type, const char* fuses, int target, PalConversion* out,
                std::string* reason) {
    if (type.refusal) {
        *reason = std::string("no GAL can replace a ") + type.name + ": " + type.refusal;
        return false;
    }
    const std::vector<int> targets = PalTargets(type);
    Layout l;
    if (std::find(targets.begin(), targets.end(), target) == targets.end() ||
        !LayoutOf(target, &l)) {
        *reason = std::string("a ") + type.name + " (" + std::to_string(type.pins) +
                  " pins) goes onto " + TargetNames(type) + ", not the " +
                  (target > 0 && target <= ATF22V10C ? galinfo[target].name : "type given");
        return false;
    }
    PalConversion c;
    c.type = target;
    c.fuses.assign(kMapEntries, 0);
    c.how = galinfo[target].name;
    if (type.sameAs22V10) {
        if (!l.v10) {
            *reason = std::string("the PAL22V10's macrocells need a 22V10: the ") +
                      galinfo[target].name + " has eight and no AR or SP";
            return false;
        }
        std::copy(fuses, fuses + type.fuses, c.fuses.begin());
        *out = std::move(c);
        return true;
    }
    if (!CellsHold(type, l, reason)) return false;
    const std::vector<PalCell> pal = PalCells(type, fuses, PalOutputs(type, fuses));
    if (l.v10) {
        if (!WriteV10(l, pal, PalOePin(type), &c.fuses, reason)) return false;
        *out = std::move(c);
        return true;
    }
    // The mode that has the PAL's kind of output: registers, enable terms, or neither.
    const Mode mode = type.registered ? Mode::Registered
                      : type.enableRows ? Mode::Complex
                                        : Mode::Simple;
    std::string why;
    if (!WriteV8(l, mode, pal, &c.fuses, &why)) {
        *reason = std::string("the ") + galinfo[target].name + " cannot hold this " + type.name +
                  ": " + why;
        return false;
    }
    c.how += std::string(" in ") + ModeName(mode) + " mode";
    *out = std::move(c);
    return true;
}

std::vector<LogicDifference> ComparePalWithMap(const PalType& type, const char* palFuses,
                                               int galType, const char* galFuses,
                                               const std::string& palName,
                                               const std::string& galName) {
    Model gal;
    BuildModel(galType, galFuses, &gal);
    if (type.sameAs22V10) {
        if (!gal.layout.v10)
            return {{0, palName + " is a PAL22V10 dump and " + galName + " a " +
                            galinfo[galType].name + " map: they are for different devices"}};
        std::vector<char> map(kMapEntries, 0);
        std::copy(palFuses, palFuses + type.fuses, map.begin());
        Model pal;
        BuildModel(GAL22V10, map.data(), &pal);
        return CompareLogic(pal, gal, palName, galName);
    }
    std::vector<LogicDifference> out;
    if (gal.layout.v10)
        for (const auto& [name, row] : {std::pair{"AR", gal.layout.arRow},
                                        std::pair{"SP", gal.layout.spRow}})
            if (!RowSum(gal, row).products.empty())
                out.push_back({0, std::string(name) + " can be true in " + galName + ", " +
                                      palName + " has none"});
    if (gal.powerDownPin)
        out.push_back({0, "pin " + std::to_string(gal.powerDownPin) +
                              " is the power-down input in " + galName + " only"});
    if (gal.layout.pins != type.pins)
        out.push_back({0, galName + " is for " + std::to_string(gal.layout.pins) + " pins, " +
                              palName + " for " + std::to_string(type.pins)});
    const std::vector<LogicDifference> pins =
        CompareOutputs(PalOutputs(type, palFuses), OutputsOf(gal), palName, galName);
    out.insert(out.end(), pins.begin(), pins.end());
    return out;
}

int PalOutputCount(const PalType& type) {
    return type.outputs;
}

} // namespace logic
