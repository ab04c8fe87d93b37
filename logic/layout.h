// Where the logic sits in a type's fuse map: the product-term rows and their columns, the
// architecture fuses, the output macrocells with their pins and rows, and which pin each
// column pair of the array reads in each mode. Sizes and fuse positions are derived from the
// device table, so only the pinout facts of the data sheets are written down here.
#pragma once

#include <span>

namespace logic {

enum class Mode { Simple, Complex, Registered }; // 16V8/20V8 family; the 22V10 has one

const char* ModeName(Mode mode); // "simple", "complex", "registered"

struct CellRows {
    int pin;
    int oeRow;    // product-term row of its enable term; -1 when the mode gives it none
    int firstRow; // first OR row
    int rowCount; // OR rows
};

struct Layout {
    int type = 0;
    bool v10 = false; // 22V10 family
    int pins = 0;     // package pins
    int columns = 0;  // array columns: true and complement of each source, side by side
    int termRows = 0; // product-term rows
    int cells = 0;    // output macrocells
    int xorFuse = -1; // 16V8/20V8: XOR(n), AC1(n), PTD(row), SYN, AC0 at these + n
    int ac1Fuse = -1;
    int ptdFuse = -1;
    int synFuse = -1;
    int ac0Fuse = -1;
    int s0Fuse = -1; // 22V10: S0 of macrocell i at s0Fuse + 2i, S1 right after it
    int arRow = -1;  // 22V10: asynchronous reset and synchronous preset terms
    int spRow = -1;
    int clockPin = 1; // rising edge clocks the registers
    int oePin = 0;    // 16V8/20V8 registered mode: enables the registered outputs while low
    int groundPin = 0, supplyPin = 0;
};

// The layout of a supported type; false for UNKNOWN or a number outside the table.
bool LayoutOf(int type, Layout* layout);

// Macrocell n's pin and rows in `mode` (ignored on the 22V10) with `ac1` its AC1 bit.
CellRows RowsOf(const Layout& layout, int n, Mode mode, bool ac1);

// The pin each column pair reads (pair k: columns 2k true and 2k + 1 complement).
std::span<const int> ColumnPins(const Layout& layout, Mode mode);

// The true column that reads `pin` in `mode` (its complement is the next one), or -1 when no
// column pair of that mode reads the pin.
int ColumnOfPin(const Layout& layout, Mode mode, int pin);

// The macrocell index driving `pin`, or -1 for a pin with no macrocell.
int CellOfPin(const Layout& layout, int pin);

} // namespace logic
