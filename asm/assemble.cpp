// The 16V8/20V8 mode follows from the whole source: a registered output makes it registered,
// else a tristate output or a read of a pin that has no column in simple mode makes it complex,
// else it is simple (or complex, when pins named NC are to be left undriven and simple mode
// would drive one of them). Only then can each equation be held against its macrocell (how
// many terms it has, which pins the array reads), so those faults name what chose the mode.
// Terms fill their macrocell's rows in source order after its enable row; unused rows, and
// every row of an unused macrocell or input, stay 0 (false), and every PTD fuse is 1.
#include "asm/assemble.h"

#include "device/device.h"

namespace assembler {

namespace {

using logic::Mode;

struct Cell {
    const Equation* output = nullptr; // its plain, .T or .R equation
    const Equation* enable = nullptr; // its .E equation
    bool read = false;                // some equation reads the pin
};

class Builder {
  public:
    Builder(std::string_view text, Assembly* out, SourceError* error, bool undrivenNC)
        : text_(text), out_(*out), error_(*error), undrivenNC_(undrivenNC) {}

    bool Run(int type) {
        if (!ParseSource(text_, &source_, &error_)) return false;
        if (!ChooseType(type)) return false;
        logic::LayoutOf(out_.type, &layout_);
        cells_.assign(static_cast<size_t>(layout_.cells), Cell{});
        for (const Equation& e : source_.equations) {
            if (e.target == Target::Output) {
                Cell& c = cells_[logic::CellOfPin(layout_, e.pin)];
                (e.suffix == Suffix::E ? c.enable : c.output) = &e;
            }
            for (const auto& term : e.terms)
                for (const Literal& l : term)
                    if (const int n = logic::CellOfPin(layout_, l.pin); n >= 0) cells_[n].read = true;
        }
        if (!layout_.v10) ChooseMode();
        if (!layout_.v10 && undrivenNC_ && out_.mode == Mode::Simple) LeaveCentreUndriven();
        for (const Equation& e : source_.equations)
            if (!Fits(e)) return false;
        WriteFuses();
        out_.source = std::move(source_);
        return true;
    }

  private:
    bool Fail(std::size_t position, const std::string& message) {
        error_.position = position;
        error_.message = message;
        return false;
    }

    std::string PinText(int pin) const {
        return "pin " + std::to_string(pin) + " (" + source_.pinNames[pin - 1] + ")";
    }

    bool ChooseType(int type) {
        const GALINFO& device = galinfo[source_.type];
        out_.type = type ? type : source_.type;
        const GALINFO& chosen = galinfo[out_.type];
        if (chosen.fuses == device.fuses && chosen.pins == device.pins) return true;
        std::string twins;
        for (const GALINFO& t : galinfo)
            if (t.type != UNKNOWN && t.fuses == device.fuses && t.pins == device.pins)
                twins += std::string(twins.empty() ? "" : " or ") + t.name;
        return Fail(0, std::string("the source is for a ") + device.name + ", and the " +
                           chosen.name + " has another fuse map: assemble it for " + twins);
    }

    void ChooseMode() {
        const Equation* tristate = nullptr;
        for (const Equation& e : source_.equations) {
            if (e.target != Target::Output) continue;
            if (e.suffix == Suffix::R) {
                out_.mode = Mode::Registered;
                out_.modeReason = LeftSide(source_, e) + " (line " + std::to_string(e.line) +
                                  ") is a registered output";
                return;
            }
            if (e.suffix == Suffix::T && !tristate) tristate = &e;
        }
        if (tristate) {
            out_.mode = Mode::Complex;
            out_.modeReason = LeftSide(source_, *tristate) + " (line " +
                              std::to_string(tristate->line) + ") is a tristate output";
            return;
        }
        // Simple mode has no column for the two centre macrocells' pins.
        for (const Equation& e : source_.equations)
            for (const auto& term : e.terms)
                for (const Literal& l : term)
                    if (logic::ColumnOfPin(layout_, Mode::Simple, l.pin) < 0) {
                        int line = 0, column = 0;
                        LineAndColumnOf(text_, l.position, &line, &column);
                        out_.mode = Mode::Complex;
                        out_.modeReason = PinText(l.pin) + " is read on line " +
                                          std::to_string(line) +
                                          ", and simple mode has no input from it";
                        return;
                    }
    }

    bool IsNC(int pin) const { return source_.pinNames[pin - 1] == "NC"; }

    // Simple mode drives its two centre macrocells' pins whatever AC1 says.
    void LeaveCentreUndriven() {
        std::vector<int> pins;
        for (int pin = 1; pin <= static_cast<int>(source_.pinNames.size()); ++pin)
            if (logic::CellOfPin(layout_, pin) >= 0 && IsNC(pin) &&
                logic::ColumnOfPin(layout_, Mode::Simple, pin) < 0)
                pins.push_back(pin);
        if (pins.empty()) return;
        const bool one = pins.size() == 1;
        out_.mode = Mode::Complex;
        out_.modeReason = (one ? "pin " : "pins ") + std::to_string(pins.front()) +
                          (one ? "" : " and " + std::to_string(pins.back())) + " (NC) " +
                          (one ? "is" : "are") + " to be left undriven, and simple mode drives " +
                          (one ? "it" : "them");
    }

    std::string InMode() const {
        if (layout_.v10) return "";
        return std::string(" in ") + logic::ModeName(out_.mode) + " mode";
    }

    std::string Because() const {
        if (out_.modeReason.empty()) return "";
        return "; the device is in " + std::string(logic::ModeName(out_.mode)) + " mode because " +
               out_.modeReason;
    }

    bool Registered(const Cell& c) const { return c.output && c.output->suffix == Suffix::R; }

    logic::CellRows RowsOfCell(int n) const {
        const Cell& c = cells_[n];
        const bool ac1 = c.output ? out_.mode != Mode::Simple && !Registered(c) : c.read;
        return logic::RowsOf(layout_, n, out_.mode, ac1);
    }

    bool Readable(const Literal& l) {
        if (logic::ColumnOfPin(layout_, out_.mode, l.pin) >= 0) return true;
        std::string why = "cannot be read" + InMode();
        if (out_.mode == Mode::Registered && l.pin == layout_.clockPin)
            why = "clocks the registers in registered mode and cannot be read";
        else if (out_.mode == Mode::Registered && l.pin == layout_.oePin)
            why = "enables the registered outputs in registered mode and cannot be read";
        else if (out_.mode == Mode::Complex)
            why = "cannot be read in complex mode (the two outer macrocells have no input to "
                  "the array)";
        return Fail(l.position, PinText(l.pin) + " " + why + Because());
    }

    bool Fits(const Equation& e) {
        size_t room = e.terms.size();
        if (e.target == Target::Output && e.suffix != Suffix::E)
            room = static_cast<size_t>(RowsOfCell(logic::CellOfPin(layout_, e.pin)).rowCount);
        for (size_t i = 0; i < e.terms.size(); ++i) {
            if (i == room)
                return Fail(e.terms[i].front().position,
                            PinText(e.pin) + " has room for " + std::to_string(room) +
                                " product terms" + InMode() + ", and " + LeftSide(source_, e) +
                                " needs " + std::to_string(e.terms.size()) + Because());
            for (const Literal& l : e.terms[i])
                if (!Readable(l)) return false;
        }
        return true;
    }

    char* Row(int row) { return &out_.fuses[static_cast<size_t>(row * layout_.columns)]; }

    // A row of all 1 is always true; each literal connects (clears) one column.
    void WriteProduct(int row, const std::vector<Literal>& literals) {
        char* fuses = Row(row);
        for (int c = 0; c < layout_.columns; ++c)
            fuses[c] = 1;
        for (const Literal& l : literals) {
            bool inverted = l.inverted;
            // The 22V10 array reads /Q, which an active-high registered pin shows inverted.
            const int n = logic::CellOfPin(layout_, l.pin);
            if (layout_.v10 && n >= 0 && Registered(cells_[n]) && cells_[n].output->activeHigh)
                inverted = !inverted;
            fuses[logic::ColumnOfPin(layout_, out_.mode, l.pin) + (inverted ? 1 : 0)] = 0;
        }
    }

    // A single-term equation (.E, AR, SP) or the lack of one (`always`: all 1, or all 0).
    void WriteSingle(int row, const Equation* e, bool always) {
        if (!e ? always : e->constant == Constant::Vcc) WriteProduct(row, {});
        else if (e && e->constant == Constant::None) WriteProduct(row, e->terms.front());
    }

    void WriteCell(int n) {
        const Cell& c = cells_[n];
        const bool output = c.output != nullptr;
        const bool activeHigh = output && c.output->activeHigh;
        if (layout_.v10) {
            out_.fuses[layout_.s0Fuse + 2 * n] = activeHigh;
            out_.fuses[layout_.s0Fuse + 2 * n + 1] = output ? !Registered(c) : c.read;
        } else {
            out_.fuses[layout_.xorFuse + n] = activeHigh;
            // AC1 1 on an unused cell: an input in simple mode, else an enable row left false.
            const bool undriven =
                undrivenNC_ && IsNC(logic::RowsOf(layout_, n, out_.mode, true).pin);
            out_.fuses[layout_.ac1Fuse + n] = output ? out_.mode != Mode::Simple && !Registered(c)
                                                     : c.read || undriven;
        }
        if (!output) return;
        const logic::CellRows rows = RowsOfCell(n);
        if (rows.oeRow >= 0) WriteSingle(rows.oeRow, c.enable, true);
        const Equation& e = *c.output;
        if (e.constant == Constant::Vcc) WriteProduct(rows.firstRow, {});
        for (size_t i = 0; i < e.terms.size(); ++i)
            WriteProduct(rows.firstRow + static_cast<int>(i), e.terms[i]);
    }

    void WriteFuses() {
        out_.fuses.assign(kFuseMapSize, 0);
        if (!layout_.v10) {
            for (int r = 0; r < layout_.termRows; ++r)
                out_.fuses[layout_.ptdFuse + r] = 1;
            out_.fuses[layout_.synFuse] = out_.mode != Mode::Registered;
            out_.fuses[layout_.ac0Fuse] = out_.mode != Mode::Simple;
        }
        for (int n = 0; n < layout_.cells; ++n)
            WriteCell(n);
        if (layout_.v10)
            for (const Equation& e : source_.equations) {
                if (e.target == Target::Reset) WriteSingle(layout_.arRow, &e, false);
                if (e.target == Target::Preset) WriteSingle(layout_.spRow, &e, false);
            }
        // The signature's bytes, each most significant bit first.
        const GALINFO& info = galinfo[out_.type];
        for (int k = 0; k < info.uesbytes; ++k)
            for (int j = 0; j < 8; ++j)
                out_.fuses[info.uesfuse + 8 * k + j] = (source_.signature[k] >> (7 - j)) & 1;
    }

    std::string_view text_;
    Assembly& out_;
    SourceError& error_;
    Source source_;
    logic::Layout layout_;
    std::vector<Cell> cells_;
    bool undrivenNC_;
};

} // namespace

bool Assemble(std::string_view text, int type, Assembly* out, SourceError* error,
              bool undrivenNC) {
    Assembly a;
    Builder builder(text, &a, error, undrivenNC);
    if (!builder.Run(type)) return false;
    *out = std::move(a);
    return true;
}

} // namespace assembler
