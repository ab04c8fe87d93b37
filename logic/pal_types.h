// The bipolar PALs a GAL can stand in for, one row each as the device table describes the
// GALs: package, fuse count, the array's width and the pin each column pair reads, and per
// output its pin, product-term rows (its enable row among them), register and polarity. The
// types no GAL of the six can hold have a row too, with the reason, so that a dump of one is
// told why instead of being taken for another type.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace logic {

enum class PalPolarity : uint8_t {
    Low,          // L and R types: the pin shows the inverse of the OR
    High,         // H types
    Programmable, // P and RP types: one fuse per output after the array, 1 = active high
    Complement,   // C types: one OR on two pins, the lower pin active low, the higher high
};

struct PalType {
    const char* name;
    int pins;     // package pins (20 or 24)
    int fuses;    // the dump's fuse count (QF)
    int columns;  // array columns: true and complement of each pair side by side
    std::array<int8_t, 20> columnPins; // the pin read by pair k (columns 2k and 2k + 1)
    int firstPin; // the highest output pin; outputs are numbered from it downwards
    int outputs;
    std::array<int8_t, 10> rows; // product-term rows of output k, its enable row included
    bool enableRows;     // a combinational output's first row is its enable term
    uint16_t registered; // bit k: output k is a D register clocked by pin 1, enabled by /OE
    PalPolarity polarity;
    bool sharedRows;     // C types: both outputs are the OR of every row
    bool sameAs22V10;    // the PAL22V10: the GAL22V10's array and macrocells, without the UES
    const char* refusal; // not null: no GAL of the six holds the type, and why
};

// Every PAL type known, 20-pin first.
extern const std::array<PalType, 42> kPalTypes;

// The type named `name` ("PAL16R4" or "16R4", any case), or null.
const PalType* FindPalType(std::string_view name);

// The names of the types a GAL can replace, separated by blanks.
std::string PalTypeNames();

// The types whose dumps have `count` fuses.
std::vector<const PalType*> PalTypesOfFuseCount(int count);
// Their names as a sentence lists them: "PAL16L8, PAL16R4, PAL16R6 or PAL16R8".
std::string PalTypesOfFuseCountListed(int count);

// Output k's pin; the pin whose low level enables the registers (pin 11 or 13).
int PalOutputPin(const PalType& type, int k);
int PalOePin(const PalType& type);

// The fuses of the AND array (the polarity fuses of a P type follow it).
int PalArrayFuses(const PalType& type);
int PalFirstRow(const PalType& type, int k);
bool PalIsRegistered(const PalType& type, int k);

} // namespace logic
