// The six chip types the emulated board can hold, and what each chip looks like from its
// pins: how many rows, how wide each row is, which row addresses name the special rows and
// the erase and security commands. Written from the chips' own behaviour, not shared with
// the programmer's device table, so that the board can catch a program that gets it wrong.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace board {

enum class ChipType : uint8_t { GAL16V8, GAL20V8, GAL22V10, ATF16V8B, ATF22V10B, ATF22V10C };

// In the order the programs list them (the program's device-type number minus 1);
// ParseChipType accepts these exact names.
inline constexpr std::array<ChipType, 6> kChipTypes = {ChipType::GAL16V8,   ChipType::GAL20V8,
                                                       ChipType::GAL22V10,  ChipType::ATF16V8B,
                                                       ChipType::ATF22V10B, ChipType::ATF22V10C};

const char* ChipTypeName(ChipType type);
std::optional<ChipType> ParseChipType(std::string_view name);
std::string_view ChipTypeNameList(); // "GAL16V8, GAL20V8, ..." for messages
inline std::ostream& operator<<(std::ostream& os, ChipType type) {
    return os << ChipTypeName(type);
}

// How a chip takes the address of a row. Parallel: the six row lines, always. Serial: the
// 22V10 chips take most rows through SDIN/SCLK behind the data, with the row lines at 0;
// their configuration row and erase commands still come on the row lines.
enum class Addressing : uint8_t {
    Parallel,
    SerialLsbFirst,           // the last six bits shifted, least significant first
    SerialMsbFirstBit0OnSdin, // the last five bits shifted are address bits 5..1, most
                              // significant first; bit 0 is the SDIN level at the pulse
};

// Widths are in bits, in shift order; row numbers are 6-bit addresses.
struct ChipGeometry {
    ChipType type;
    Addressing addressing;
    int arrayRows;   // array rows 0 .. arrayRows-1
    int arrayBits;   // bits per array row
    int uesRow;      // user signature row
    int uesBits;     // its width: 64, or 132 on the 22V10 chips (64 UES bits and 68 fill bits)
    int cfgRow;      // configuration row (on the row lines for every type)
    int cfgBits;     // 82 or 20
    int pesRow;      // electronic signature row
    int pesBits;     // its width: 64, or 132 shifted of which the first 80 are the signature
    int pesBytes;    // signature bytes: 8 or 10
    int eraseRow;    // on the row lines: erases array, UES, configuration and security
    int eraseAllRow; // on the row lines: erases everything, the signature too
    int securityRow; // 61: on the row lines (16V8/20V8), serially after a row of zeros (22V10)
    bool cfgLastBitOnSdin; // ATF22V10C: the last configuration bit is SDIN at the pulse
    int extraRow; // ATF22V10C: serial address of its closing write pulse (no data); else -1
};

// clang-format off
// Columns, in ChipGeometry order: type, addressing, arrayRows, arrayBits, uesRow, uesBits,
// cfgRow, cfgBits, pesRow, pesBits, pesBytes, eraseRow, eraseAllRow, securityRow,
// cfgLastBitOnSdin, extraRow.
inline constexpr std::array<ChipGeometry, 6> kGeometry = {{
    {ChipType::GAL16V8,   Addressing::Parallel,                 32,  64, 32,  64, 60, 82, 58,  64,  8, 63, 54, 61, false, -1},
    {ChipType::GAL20V8,   Addressing::Parallel,                 40,  64, 40,  64, 60, 82, 58,  64,  8, 63, 59, 61, false, -1},
    {ChipType::GAL22V10,  Addressing::SerialLsbFirst,           44, 132, 44, 132, 16, 20, 58, 132, 10, 61, 60, 61, false, -1},
    {ChipType::ATF16V8B,  Addressing::Parallel,                 32,  64, 32,  64, 60, 82, 58,  64,  8, 63, 54, 61, false, -1},
    {ChipType::ATF22V10B, Addressing::SerialLsbFirst,           44, 132, 44, 132, 16, 20, 58, 132, 10, 61, 60, 61, false, -1},
    {ChipType::ATF22V10C, Addressing::SerialMsbFirstBit0OnSdin, 44, 132, 44, 132, 16, 20, 58, 132, 10, 61, 60, 61, true,  59},
}};
// clang-format on

const ChipGeometry& Geometry(ChipType type);

inline bool IsSerial(const ChipGeometry& g) {
    return g.addressing != Addressing::Parallel;
}

// The signature bytes of a new chip of the type (pesBytes of them).
std::vector<uint8_t> BlankSignature(ChipType type);

} // namespace board
