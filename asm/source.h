// A .pld equation source as read: the device line, the signature line, the pin names in pin
// order, and the equations with every name resolved to its pin and every '/' of the pin list
// folded into the polarities. What needs only the pin list is checked here (names, outputs on
// pins that can drive, .E after its output, AR/SP); what depends on the 16V8/20V8 mode is
// checked when the fuses are laid out.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace assembler {

struct SourceError {
    std::size_t position = 0; // byte offset in the source of the fault
    std::string message;      // one sentence, without the position
};

enum class Suffix { None, T, R, E }; // plain, tristate, registered, the enable of a .T/.R
enum class Target { Output, Reset, Preset }; // an output pin, or the 22V10's AR / SP
enum class Constant { None, Gnd, Vcc };       // a right side that is GND or VCC alone

struct Literal {
    int pin = 0;
    bool inverted = false; // the pin's level inverted: one '/' here or in the pin list
    std::size_t position = 0;
};

struct Equation {
    Target target = Target::Output;
    int pin = 0; // Output
    Suffix suffix = Suffix::None;
    bool activeHigh = true; // Output: the pin shows the sum (no '/', or one on each side)
    Constant constant = Constant::None;
    std::vector<std::vector<Literal>> terms; // the sum of products as written
    std::size_t position = 0;                // of the left side
    int line = 0;
};

struct Source {
    int type = 0;                              // GAL16V8, GAL20V8 or GAL22V10: the device line
    std::array<unsigned char, 8> signature{};  // line 2, raw, zero filled
    std::vector<std::string> pinNames;         // pin n at n - 1
    std::vector<bool> declaredLow;             // written with '/' in the pin list
    std::vector<Equation> equations;           // in source order
};

// Reads `text`; false with the first fault in `error`.
bool ParseSource(std::string_view text, Source* source, SourceError* error);

// 1-based line and column (in bytes) of `position` in `text`.
void LineAndColumnOf(std::string_view text, std::size_t position, int* line, int* column);

// How an equation's left side was written: "Q0.R", "AR", "/RAMCS2".
std::string LeftSide(const Source& source, const Equation& equation);

} // namespace assembler
