// Literals are named by the level at the pin they come from (LiteralOf: registered feedback
// of an active-high 22V10 output reads its pin inverted).
#include "logic/equations.h"

#include <string>

namespace logic {

namespace {

bool CanDrive(const Model& model, const Macrocell& cell) {
    if (cell.function == Function::Input) return false;
    return cell.enable != Enable::Term || !model.terms[cell.oeRow].AlwaysFalse();
}

std::string PinName(const Model& model, int pin) {
    const Macrocell* cell = CellAt(model, pin);
    return (cell && CanDrive(model, *cell) ? "O" : "I") + std::to_string(pin);
}

std::string Literal(const Model& model, int column) {
    const PinLiteral literal = LiteralOf(model, column);
    return (literal.inverted ? "/" : "") + PinName(model, literal.pin);
}

// One product term: `1` when it is always true, `0` when it never is.
std::string TermText(const Model& model, int row) {
    const Term& t = model.terms[row];
    if (t.AlwaysFalse()) return "0";
    if (t.AlwaysTrue()) return "1";
    std::string text;
    for (int c : t.columns)
        text += (text.empty() ? "" : " * ") + Literal(model, c);
    return text;
}

std::string SumText(const Model& model, const Macrocell& cell, int* used) {
    std::string sum;
    *used = 0;
    bool always = false;
    for (int r = cell.firstRow; r < cell.firstRow + cell.rowCount; ++r) {
        const Term& t = model.terms[r];
        if (t.AlwaysFalse()) continue;
        ++*used;
        always = always || t.AlwaysTrue();
        sum += (sum.empty() ? "" : " + ") + TermText(model, r);
    }
    if (always) return "1";
    return sum.empty() ? "0" : sum;
}

const char* FunctionName(Function f) {
    return f == Function::Registered ? "registered output" : "combinational output";
}

std::string EnableText(const Model& model, const Macrocell& cell) {
    switch (cell.enable) {
    case Enable::Always:
        return "always enabled";
    case Enable::OePin:
        return "enabled while pin " + std::to_string(model.layout.oePin) + " is low";
    case Enable::Term:
        break;
    }
    const Term& oe = model.terms[cell.oeRow];
    if (oe.AlwaysTrue()) return "always enabled";
    if (oe.AlwaysFalse()) return "never enabled";
    return "enabled by its OE term";
}

void CellText(const Model& model, const Macrocell& cell, std::string* out) {
    const std::string head = "pin " + std::to_string(cell.pin) + ": ";
    int used = 0;
    const std::string sum = SumText(model, cell, &used);
    const bool drives = CanDrive(model, cell);
    if (!drives && (cell.function == Function::Input || used == 0)) {
        *out += head + (PinIsRead(model, cell.pin) ? "input" : "unused") + "\n";
        return;
    }
    const std::string name = "O" + std::to_string(cell.pin);
    *out += head + FunctionName(cell.function) + ", active " + (cell.activeHigh ? "high" : "low") +
            ", " + std::to_string(used) + " of " + std::to_string(cell.rowCount) + " terms, " +
            EnableText(model, cell) + "\n";
    *out += "  " + std::string(cell.activeHigh ? "" : "/") + name +
            (cell.function == Function::Registered ? ".R" : "") + " = " + sum + "\n";
    if (cell.enable == Enable::Term && !model.terms[cell.oeRow].AlwaysTrue())
        *out += "  " + name + ".OE = " + TermText(model, cell.oeRow) + "\n";
}

} // namespace

std::string EquationsText(const Model& model, const char* typeName) {
    const Layout& l = model.layout;
    std::string out = typeName;
    if (!l.v10) {
        out += std::string(" in ") + ModeName(model.mode) + " mode";
        if (model.mode == Mode::Registered)
            out += ": pin " + std::to_string(l.clockPin) + " clocks the registers, pin " +
                   std::to_string(l.oePin) + " low enables their outputs";
    }
    out += "\n";
    for (const std::string& note : model.notes)
        out += "note: " + note + "\n";
    if (l.v10) {
        out += "  AR = " + TermText(model, l.arRow) + "\n";
        out += "  SP = " + TermText(model, l.spRow) + "\n";
    }
    for (int pin = 1; pin <= l.pins; ++pin)
        if (const Macrocell* cell = CellAt(model, pin)) CellText(model, *cell, &out);
    return out;
}

} // namespace logic
