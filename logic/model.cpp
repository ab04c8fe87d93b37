// Decoding a fuse map into terms and macrocells. The 16V8/20V8 family's function comes from
// SYN, AC0 and AC1(n); the 22V10's from S1 (registered when 0) and S0 (polarity). A fuse of 0
// connects its column to the row; a disabled row adds nothing to its OR and enables nothing.
#include "logic/model.h"

#include <algorithm>

#include "device/device.h"

namespace logic {

bool Term::AlwaysFalse() const {
    if (disabled) return true;
    for (size_t i = 0; i + 1 < columns.size(); ++i)
        if (columns[i] % 2 == 0 && columns[i + 1] == columns[i] + 1) return true;
    return false;
}

namespace {

Term ReadTerm(const Layout& layout, const char* fuses, int row) {
    Term term;
    for (int c = 0; c < layout.columns; ++c)
        if (fuses[row * layout.columns + c] == 0) term.columns.push_back(c);
    if (layout.ptdFuse >= 0) term.disabled = fuses[layout.ptdFuse + row] == 0;
    return term;
}

Mode ModeOf(const Layout& layout, const char* fuses, std::vector<std::string>* notes) {
    const bool syn = fuses[layout.synFuse] != 0, ac0 = fuses[layout.ac0Fuse] != 0;
    if (syn) return ac0 ? Mode::Complex : Mode::Simple;
    if (!ac0) notes->push_back("SYN 0 with AC0 0 is not a defined mode; read as registered mode");
    return Mode::Registered;
}

bool AnyTerm(const std::vector<Term>& terms, int first, int count) {
    for (int r = first; r < first + count; ++r)
        if (!terms[r].AlwaysFalse()) return true;
    return false;
}

Macrocell CellV8(const Layout& layout, Mode mode, const char* fuses, int n,
                 const std::vector<Term>& terms, std::vector<std::string>* notes) {
    const bool ac1 = fuses[layout.ac1Fuse + n] != 0;
    const CellRows rows = RowsOf(layout, n, mode, ac1);
    Macrocell cell;
    cell.index = n;
    cell.pin = rows.pin;
    cell.activeHigh = fuses[layout.xorFuse + n] != 0;
    cell.oeRow = rows.oeRow;
    cell.firstRow = rows.firstRow;
    cell.rowCount = rows.rowCount;
    cell.enable = rows.oeRow >= 0 ? Enable::Term : Enable::Always;
    switch (mode) {
    case Mode::Simple: {
        // The two centre macrocells have no input path, so AC1 cannot make them inputs.
        const int centre = layout.cells / 2;
        if (ac1 && n != centre - 1 && n != centre) cell.function = Function::Input;
        break;
    }
    case Mode::Complex:
        // Assemblers leave AC1 0 on macrocells they do not use; only a used one needs saying.
        if (!ac1 && AnyTerm(terms, rows.firstRow - 1, rows.rowCount + 1))
            notes->push_back("pin " + std::to_string(cell.pin) +
                             ": AC1 0 is not defined in complex mode; read as AC1 1");
        break;
    case Mode::Registered:
        if (!ac1) {
            cell.function = Function::Registered;
            cell.enable = Enable::OePin;
        }
        break;
    }
    return cell;
}

Macrocell CellV10(const Layout& layout, const char* fuses, int n) {
    const CellRows rows = RowsOf(layout, n, Mode::Simple, false);
    Macrocell cell;
    cell.index = n;
    cell.pin = rows.pin;
    cell.activeHigh = fuses[layout.s0Fuse + 2 * n] != 0;
    cell.function =
        fuses[layout.s0Fuse + 2 * n + 1] != 0 ? Function::Combinational : Function::Registered;
    cell.enable = Enable::Term;
    cell.oeRow = rows.oeRow;
    cell.firstRow = rows.firstRow;
    cell.rowCount = rows.rowCount;
    return cell;
}

} // namespace

bool BuildModel(int type, const char* fuses, Model* model) {
    Model m;
    if (!LayoutOf(type, &m.layout)) return false;
    const Layout& l = m.layout;
    // A secured chip reads 0 in every cell, so a map of nothing but 0 is most likely one.
    const char* end = fuses + galinfo[type].fuses;
    if (std::find(fuses, end, 1) == end)
        m.notes.push_back("every fuse is 0, as a chip with its security fuse set reads back: "
                          "this map holds no design");
    if (!l.v10) m.mode = ModeOf(l, fuses, &m.notes);
    for (int r = 0; r < l.termRows; ++r)
        m.terms.push_back(ReadTerm(l, fuses, r));
    for (int n = 0; n < l.cells; ++n)
        m.cells.push_back(l.v10 ? CellV10(l, fuses, n)
                                : CellV8(l, m.mode, fuses, n, m.terms, &m.notes));
    // The fuse past the standard map (the ATF22V10C's) makes a pin the power-down input.
    const GALINFO& info = galinfo[type];
    if (info.pdpin && fuses[info.fuses] != 0) {
        m.powerDownPin = info.pdpin;
        m.notes.push_back("the power-down fuse (" + std::to_string(info.fuses) + ") is set: pin " +
                          std::to_string(info.pdpin) + " high holds every output and register");
    }
    const std::span<const int> pins = ColumnPins(l, m.mode);
    m.columnPins.assign(pins.begin(), pins.end());
    *model = std::move(m);
    return true;
}

const Macrocell* CellAt(const Model& model, int pin) {
    const int n = CellOfPin(model.layout, pin);
    return n < 0 ? nullptr : &model.cells[n];
}

bool PinIsRead(const Model& model, int pin) {
    const auto pair = std::find(model.columnPins.begin(), model.columnPins.end(), pin);
    if (pair == model.columnPins.end()) return false;
    const int k = static_cast<int>(pair - model.columnPins.begin());
    auto reads = [&](int row) {
        const Term& t = model.terms[row];
        if (t.AlwaysFalse()) return false;
        return std::find_if(t.columns.begin(), t.columns.end(),
                            [&](int c) { return c / 2 == k; }) != t.columns.end();
    };
    for (const Macrocell& cell : model.cells) {
        if (cell.function == Function::Input) continue;
        for (int r = cell.firstRow; r < cell.firstRow + cell.rowCount; ++r)
            if (reads(r)) return true;
        if (cell.oeRow >= 0 && reads(cell.oeRow)) return true;
    }
    if (model.layout.v10) return reads(model.layout.arRow) || reads(model.layout.spRow);
    return false;
}

PinLiteral LiteralOf(const Model& model, int column) {
    PinLiteral literal{model.columnPins[column / 2], column % 2 == 1};
    const Macrocell* cell = CellAt(model, literal.pin);
    if (cell && cell->function == Function::Registered && model.layout.v10 && cell->activeHigh)
        literal.inverted = !literal.inverted;
    return literal;
}

} // namespace logic
