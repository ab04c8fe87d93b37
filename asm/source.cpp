// The source is read as GAL assemblers read it: line 1 names the device at its first byte,
// line 2 is the signature whatever it holds, then the pin names are simply the next 20 or 24
// words and the equations run free-form up to the word DESCRIPTION. An equation ends at the
// first word after a literal that is not an operator, so line breaks never matter. Bytes
// outside printable ASCII separate words, and ';' comments run to the end of the line.
#include "asm/source.h"

#include <cctype>

#include "device/device.h"
#include "logic/layout.h"

namespace assembler {

namespace {

constexpr std::size_t kLongestPinName = 8;
constexpr std::string_view kEnd = "DESCRIPTION";

enum class Kind { Name, Not, And, Or, Equals, Dot, Other, End };

struct Token {
    Kind kind = Kind::End;
    std::size_t begin = 0, end = 0;
};

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

class Lexer {
  public:
    Lexer(std::string_view text, std::size_t start) : text_(text), pos_(start) {}

    Token Next() {
        Skip();
        Token t;
        t.begin = pos_;
        if (pos_ >= text_.size()) {
            t.end = pos_;
            return t;
        }
        const char c = text_[pos_];
        if (IsNameChar(c)) {
            while (pos_ < text_.size() && IsNameChar(text_[pos_]))
                ++pos_;
            t.kind = Kind::Name;
        } else {
            ++pos_;
            t.kind = c == '/' || c == '!'   ? Kind::Not
                     : c == '*' || c == '&' ? Kind::And
                     : c == '+' || c == '#' ? Kind::Or
                     : c == '='             ? Kind::Equals
                     : c == '.'             ? Kind::Dot
                                            : Kind::Other;
        }
        t.end = pos_;
        return t;
    }

    Token Peek() {
        const std::size_t saved = pos_;
        const Token t = Next();
        pos_ = saved;
        return t;
    }

    std::string_view Text(const Token& t) const { return text_.substr(t.begin, t.end - t.begin); }

  private:
    void Skip() {
        while (pos_ < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (c == ';') {
                while (pos_ < text_.size() && text_[pos_] != '\n')
                    ++pos_;
            } else if (c <= ' ' || c >= 0x7F) {
                ++pos_;
            } else {
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_;
};

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

class Parser {
  public:
    Parser(std::string_view text, Source* source, SourceError* error)
        : text_(text), source_(*source), error_(*error), lexer_(text, 0) {}

    bool Run() {
        if (!DeviceLine()) return false;
        if (!PinList()) return false;
        return Equations();
    }

  private:
    bool Fail(std::size_t position, const std::string& message) {
        error_.position = position;
        error_.message = message;
        return false;
    }

    int LineOf(std::size_t position) const {
        int line = 0, column = 0;
        LineAndColumnOf(text_, position, &line, &column);
        return line;
    }

    const char* DeviceName() const { return galinfo[source_.type].name; }

    std::string PinText(int pin) const {
        return "pin " + std::to_string(pin) + " (" + source_.pinNames[pin - 1] + ")";
    }

    bool DeviceLine() {
        for (const int type : {GAL16V8, GAL20V8, GAL22V10}) {
            const std::string_view name = galinfo[type].name;
            if (text_.substr(0, name.size()) != name) continue;
            // A CR counts as the end of the name too, so that a CRLF file may have nothing
            // after it on line 1.
            const char after = name.size() < text_.size() ? text_[name.size()] : '\n';
            if (after == ' ' || after == '\t' || after == '\n' || after == '\r') {
                source_.type = type;
                break;
            }
        }
        if (!source_.type) {
            std::string hint;
            for (const int type : {ATF16V8B, ATF22V10B, ATF22V10C}) {
                const std::string_view name = galinfo[type].name;
                if (text_.substr(0, name.size()) == name)
                    hint = std::string("; write the GAL twin ") +
                           (Is22V10Family(type) ? "GAL22V10" : "GAL16V8") + " here and give --type " +
                           std::string(name);
            }
            return Fail(0, "the first line must begin with the device: GAL16V8, GAL20V8 or "
                           "GAL22V10 (upper case, at the very start of the file)" +
                               hint);
        }
        logic::LayoutOf(source_.type, &layout_);
        const std::size_t line2 = text_.find('\n');
        if (line2 == std::string_view::npos)
            return Fail(text_.size(), "the source ends on its first line: the signature line, "
                                      "the pin names and the equations must follow");
        // The signature is the raw start of line 2, up to a line feed, a tab or 8 bytes.
        std::size_t p = line2 + 1;
        for (std::size_t k = 0; k < source_.signature.size() && p < text_.size(); ++k, ++p) {
            if (text_[p] == '\n' || text_[p] == '\t') break;
            source_.signature[k] = static_cast<unsigned char>(text_[p]);
        }
        const std::size_t line3 = text_.find('\n', line2 + 1);
        lexer_ = Lexer(text_, line3 == std::string_view::npos ? text_.size() : line3 + 1);
        return true;
    }

    bool PinList() {
        const int pins = layout_.pins;
        for (int pin = 1; pin <= pins; ++pin) {
            Token t = lexer_.Next();
            const std::string counted = "the " + std::string(DeviceName()) + " has " +
                                        std::to_string(pins) + " pins and " +
                                        std::to_string(pin - 1) + " are named";
            if (t.kind == Kind::End)
                return Fail(t.begin, "the source ends in the pin list: " + counted);
            bool low = false;
            if (t.kind == Kind::Not) {
                const Token name = lexer_.Next();
                if (name.kind != Kind::Name || name.begin != t.end)
                    return Fail(t.begin, "'/' must stand directly before a pin name");
                low = true;
                t = name;
            }
            const std::string_view name = lexer_.Text(t);
            if (t.kind != Kind::Name)
                return Fail(t.begin, Quoted(name) + " cannot be part of the pin list (pin names "
                                                    "are letters and digits); " +
                                         counted);
            if (name.size() > kLongestPinName)
                return Fail(t.begin, "the pin name " + std::string(name) + " is longer than " +
                                         std::to_string(kLongestPinName) + " characters");
            if (!CheckPower(pin, name, low, t.begin)) return false;
            if (layout_.v10 && (name == "AR" || name == "SP"))
                return Fail(t.begin, std::string(name) + " is reserved on the GAL22V10 (" +
                                         (name == "AR" ? "asynchronous reset" : "synchronous preset") +
                                         ") and cannot name a pin");
            if (name != "NC")
                for (std::size_t k = 0; k < source_.pinNames.size(); ++k)
                    if (source_.pinNames[k] == name)
                        return Fail(t.begin, "the pin name " + std::string(name) +
                                                 " is given twice, to pins " +
                                                 std::to_string(k + 1) + " and " +
                                                 std::to_string(pin));
            source_.pinNames.emplace_back(name);
            source_.declaredLow.push_back(low);
        }
        return true;
    }

    bool CheckPower(int pin, std::string_view name, bool low, std::size_t at) {
        for (const auto& [power, powerPin] :
             {std::pair<std::string_view, int>{"GND", layout_.groundPin}, {"VCC", layout_.supplyPin}}) {
            if (name == power && pin != powerPin)
                return Fail(at, std::string(power) + " must be pin " + std::to_string(powerPin) +
                                    ", not pin " + std::to_string(pin) +
                                    ": is a pin name missing or one too many before it?");
            if (name != power && pin == powerPin)
                return Fail(at, "pin " + std::to_string(pin) + " of the " + DeviceName() +
                                    " is " + std::string(power) + ": name it " +
                                    std::string(power) + " (found " + std::string(name) + ")");
            if (name == power && low)
                return Fail(at, std::string(power) + " cannot be written with '/'");
        }
        return true;
    }

    int PinOf(std::string_view name) const {
        for (std::size_t k = 0; k < source_.pinNames.size(); ++k)
            if (source_.pinNames[k] == name) return static_cast<int>(k + 1);
        return 0;
    }

    bool Equations() {
        for (;;) {
            const Token t = lexer_.Next();
            if (t.kind == Kind::End)
                return Fail(t.begin, "the source ends without DESCRIPTION: the equations must "
                                     "be followed by the word DESCRIPTION");
            if (t.kind == Kind::Name && lexer_.Text(t) == kEnd) {
                if (source_.equations.empty())
                    return Fail(t.begin, "there are no equations before DESCRIPTION");
                return true;
            }
            if (!ParseEquation(t)) return false;
        }
    }

    const Equation* Defined(int pin, bool enable) const {
        for (const Equation& e : source_.equations)
            if (e.target == Target::Output && e.pin == pin && (e.suffix == Suffix::E) == enable)
                return &e;
        return nullptr;
    }

    bool ParseEquation(Token t) {
        Equation e;
        e.position = t.begin;
        e.line = LineOf(t.begin);
        bool lhsLow = false;
        if (t.kind == Kind::Not) {
            const Token name = lexer_.Next();
            if (name.kind != Kind::Name || name.begin != t.end)
                return Fail(t.begin, "'/' must stand directly before a pin name");
            lhsLow = true;
            t = name;
        }
        if (t.kind != Kind::Name)
            return Fail(t.begin, Quoted(lexer_.Text(t)) + " cannot begin an equation: an output "
                                                          "name, AR, SP or DESCRIPTION expected");
        const std::string_view name = lexer_.Text(t);
        if (lexer_.Peek().kind == Kind::Dot) {
            lexer_.Next();
            const Token s = lexer_.Next();
            const std::string_view suffix = lexer_.Text(s);
            if (s.kind != Kind::Name)
                return Fail(s.begin, "a suffix (T, R or E) must follow the '.' after " +
                                         std::string(name));
            if (suffix == "T") e.suffix = Suffix::T;
            else if (suffix == "R") e.suffix = Suffix::R;
            else if (suffix == "E") e.suffix = Suffix::E;
            else if (suffix == "CLK" || suffix == "ARST" || suffix == "APRST")
                return Fail(s.begin, "." + std::string(suffix) + " belongs to the GAL20RA10; the " +
                                         DeviceName() + " takes .T, .R and .E");
            else
                return Fail(s.begin, "unknown suffix ." + std::string(suffix) +
                                         " (the suffixes are .T tristate, .R registered, .E "
                                         "enable, in upper case)");
        }
        const Token eq = lexer_.Next();
        // At the name: what follows it may be lines further on (free text after a misspelt
        // DESCRIPTION), far from the fault.
        if (eq.kind != Kind::Equals)
            return Fail(t.begin, "'=' expected after " + std::string(name) +
                                      (e.suffix != Suffix::None ? " and its suffix" : ""));
        if (!ParseTarget(name, t.begin, lhsLow, &e)) return false;
        if (!ParseSum(&e)) return false;
        return Finish(&e);
    }

    bool ParseTarget(std::string_view name, std::size_t at, bool lhsLow, Equation* e) {
        const int pin = PinOf(name);
        if ((name == "AR" || name == "SP") && (layout_.v10 || !pin)) {
            if (!layout_.v10)
                return Fail(at, std::string(name) + " (" +
                                    (name == "AR" ? "asynchronous reset" : "synchronous preset") +
                                    ") exists only on the GAL22V10, not on the " + DeviceName());
            e->target = name == "AR" ? Target::Reset : Target::Preset;
            if (e->suffix != Suffix::None) return Fail(at, std::string(name) + " takes no suffix");
            if (lhsLow) return Fail(at, std::string(name) + " cannot be written with '/'");
            for (const Equation& d : source_.equations)
                if (d.target == e->target)
                    return Fail(at, std::string(name) + " is given twice (first on line " +
                                        std::to_string(d.line) + ")");
            return true;
        }
        if (!pin) return Fail(at, "unknown pin name " + std::string(name));
        if (name == "NC") return Fail(at, "NC marks an unconnected pin; it cannot be an output");
        if (logic::CellOfPin(layout_, pin) < 0) {
            const int first = logic::RowsOf(layout_, layout_.cells - 1, logic::Mode::Simple, false).pin;
            const int last = logic::RowsOf(layout_, 0, logic::Mode::Simple, false).pin;
            const std::string what = pin == layout_.groundPin   ? "the ground pin GND"
                                     : pin == layout_.supplyPin ? "the supply pin VCC"
                                                                : "an input-only pin";
            return Fail(at, PinText(pin) + " is " + what + " and cannot be an output (the " +
                                DeviceName() + "'s outputs are pins " + std::to_string(first) +
                                " to " + std::to_string(last) + ")");
        }
        e->pin = pin;
        e->activeHigh = lhsLow == source_.declaredLow[pin - 1];
        const std::string lhs = std::string(name) + ".E";
        if (e->suffix != Suffix::E) {
            if (const Equation* d = Defined(pin, false))
                return Fail(at, PinText(pin) + " is already an output, defined on line " +
                                    std::to_string(d->line));
            return true;
        }
        if (lhsLow) return Fail(at, lhs + " cannot be written with '/'");
        const Equation* output = Defined(pin, false);
        if (!output)
            return Fail(at, lhs + " comes before the equation of " + std::string(name) +
                                ": define " + std::string(name) + ".T first");
        if (output->suffix == Suffix::None)
            return Fail(at, lhs + ": " + std::string(name) + " (line " +
                                std::to_string(output->line) +
                                ") is a plain output without an enable term; write " +
                                std::string(name) + ".T to give it one");
        if (output->suffix == Suffix::R && !layout_.v10)
            return Fail(at, lhs + ": the registered outputs of the " + DeviceName() +
                                " are enabled by pin " + std::to_string(layout_.oePin) +
                                ", not by a term");
        if (const Equation* d = Defined(pin, true))
            return Fail(at, lhs + " is given twice (first on line " + std::to_string(d->line) + ")");
        return true;
    }

    bool ParseLiteral(Equation* e, std::size_t* gndVcc) {
        Token t = lexer_.Next();
        bool slash = false;
        if (t.kind == Kind::Not) {
            const Token name = lexer_.Next();
            if (name.kind != Kind::Name || name.begin != t.end)
                return Fail(t.begin, "'/' must stand directly before a pin name");
            slash = true;
            t = name;
        }
        if (t.kind == Kind::End)
            return Fail(t.begin, "the source ends inside an equation: a pin name expected");
        if (t.kind != Kind::Name)
            return Fail(t.begin, Quoted(lexer_.Text(t)) + " where a pin name was expected");
        const std::string_view name = lexer_.Text(t);
        const int pin = PinOf(name);
        if (layout_.v10 && (name == "AR" || name == "SP"))
            return Fail(t.begin, std::string(name) + " cannot be read in an equation");
        if (!pin) return Fail(t.begin, "unknown pin name " + std::string(name));
        if (name == "NC") return Fail(t.begin, "NC marks an unconnected pin; it cannot be read");
        if (pin == layout_.groundPin || pin == layout_.supplyPin) {
            if (slash)
                return Fail(t.begin, std::string("write ") + (name == "GND" ? "VCC" : "GND") +
                                         " instead of /" + std::string(name));
            if (*gndVcc == std::string_view::npos) *gndVcc = t.begin;
        }
        const Token next = lexer_.Peek();
        if (next.kind == Kind::Dot && next.begin == t.end)
            return Fail(next.begin, "a suffix belongs on the left side of an equation only");
        e->terms.back().push_back({pin, slash != source_.declaredLow[pin - 1], t.begin});
        return true;
    }

    bool ParseSum(Equation* e) {
        std::size_t gndVcc = std::string_view::npos;
        e->terms.emplace_back();
        for (;;) {
            if (!ParseLiteral(e, &gndVcc)) return false;
            const Kind next = lexer_.Peek().kind;
            if (next == Kind::And) {
                lexer_.Next();
            } else if (next == Kind::Or) {
                lexer_.Next();
                e->terms.emplace_back();
            } else {
                break;
            }
        }
        if (gndVcc == std::string_view::npos) return true;
        if (e->terms.size() != 1 || e->terms[0].size() != 1)
            return Fail(gndVcc, "GND and VCC may only stand alone on the right side "
                                "(X = GND, X = VCC)");
        e->constant = e->terms[0][0].pin == layout_.groundPin ? Constant::Gnd : Constant::Vcc;
        e->terms.clear();
        return true;
    }

    bool Finish(Equation* e) {
        const bool single = e->suffix == Suffix::E || e->target != Target::Output;
        if (single && e->terms.size() > 1)
            return Fail(e->terms[1].front().position,
                        LeftSide(source_, *e) + " takes one product term: no '+'");
        source_.equations.push_back(std::move(*e));
        return true;
    }

    std::string_view text_;
    Source& source_;
    SourceError& error_;
    Lexer lexer_;
    logic::Layout layout_;
};

} // namespace

bool ParseSource(std::string_view text, Source* source, SourceError* error) {
    Source s;
    SourceError e;
    Parser parser(text, &s, &e);
    if (!parser.Run()) {
        *error = std::move(e);
        return false;
    }
    *source = std::move(s);
    return true;
}

void LineAndColumnOf(std::string_view text, std::size_t position, int* line, int* column) {
    *line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < position && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++*line;
            start = i + 1;
        }
    *column = static_cast<int>(position - start) + 1;
}

std::string LeftSide(const Source& source, const Equation& equation) {
    if (equation.target == Target::Reset) return "AR";
    if (equation.target == Target::Preset) return "SP";
    const char* suffix = equation.suffix == Suffix::T   ? ".T"
                         : equation.suffix == Suffix::R ? ".R"
                         : equation.suffix == Suffix::E ? ".E"
                                                        : "";
    return source.pinNames[equation.pin - 1] + suffix;
}

} // namespace assembler
