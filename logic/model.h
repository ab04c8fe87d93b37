// The logic a fuse map holds: every product term with the literals it takes, and every output
// macrocell with its function, polarity, enable and OR terms. Decoding keeps what the fuses
// say even where the data sheets leave a combination undefined; such a map is read the way
// the nearest defined mode works and a note in `notes` says so.
#pragma once

#include <string>
#include <vector>

#include "logic/layout.h"

namespace logic {

// A product term: the AND of the columns whose fuse is 0 (connected). Even column 2k is the
// true signal of pair k, 2k + 1 its complement.
struct Term {
    std::vector<int> columns; // connected columns, ascending
    bool disabled = false;    // 16V8/20V8: its PTD fuse removes it from its OR or enable
    bool AlwaysFalse() const; // disabled, or some pair taken true and complemented
    bool AlwaysTrue() const { return !disabled && columns.empty(); }
};

enum class Function { Combinational, Registered, Input }; // Input: the output buffer is off

// How the output buffer is enabled.
enum class Enable {
    Always, // simple mode
    OePin,  // 16V8/20V8 registered: while the OE pin is low
    Term,   // its own enable term
};

struct Macrocell {
    int index = 0;
    int pin = 0;
    Function function = Function::Combinational;
    bool activeHigh = false; // XOR(n) = 1 or S0 = 1: the pin shows the OR, not its inverse
    Enable enable = Enable::Always;
    int oeRow = -1;
    int firstRow = 0, rowCount = 0;
};

struct Model {
    Layout layout;
    Mode mode = Mode::Simple; // 16V8/20V8 only
    std::vector<Term> terms;  // every product-term row
    std::vector<Macrocell> cells;
    std::vector<int> columnPins; // pin of each column pair
    int powerDownPin = 0;        // ATF22V10C with its power-down fuse: outputs hold while high
    std::vector<std::string> notes;
};

// Decodes `fuses` (one byte 0 or 1 per JEDEC fuse number) as a map of `type`; false for a
// type outside the table.
bool BuildModel(int type, const char* fuses, Model* model);

// The macrocell driving `pin`, or null.
const Macrocell* CellAt(const Model& model, int pin);

// Whether any term that can matter reads `pin` (through either column of its pair).
bool PinIsRead(const Model& model, int pin);

// What an array column means at the pins: the pin it reads and whether the term takes that
// pin's level inverted. Registered feedback is /Q; on the 16V8/20V8 and on an active-low 22V10
// output that is the pin's own level, but an active-high 22V10 output shows Q at its pin, so
// its feedback column reads the pin inverted.
struct PinLiteral {
    int pin = 0;
    bool inverted = false;
};
PinLiteral LiteralOf(const Model& model, int column);

} // namespace logic
