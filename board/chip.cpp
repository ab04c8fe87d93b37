// A chip's contents and its chip file. Parsing is strict: every row the type holds must be
// there exactly once and exactly as wide as the chip's row, so that a chip file that was
// edited by hand and got a row wrong is refused with the line that is wrong, rather than
// read into a chip that is silently different.
#include "board/chip.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace board {

namespace {

Bits Ones(int n) {
    // Parentheses matter here: they pick the count-and-value constructor, while braces would ask
    // for a list of two cells.
    return Bits(static_cast<size_t>(n), 1);
}

// Cell 0 comes out first, the same order parseBits reads, so a row survives being written and read
// back.
std::string BitText(const Bits& bits) {
    std::string s;
    s.reserve(bits.size());
    for (uint8_t b : bits)
        s += b ? '1' : '0';
    return s;
}

// Splits on runs of whitespace, so indentation and extra spaces never matter. A blank line gives
// an empty list, which the parser has to test for before it looks at the first word.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// Takes one to three decimal digits and no sign, so v stops at 999 and cannot overflow. *out is
// written only on success. Leading zeros are accepted: "07" and "7" are the same row, and the
// parser's duplicate check treats them so.
bool ParseInt(const std::string& s, int* out) {
    if (s.empty() || s.size() > 3) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

} // namespace

Chip BlankChip(ChipType type) {
    const ChipGeometry& g = Geometry(type);
    Chip chip;
    chip.type = type;
    chip.array.assign(static_cast<size_t>(g.arrayRows), Ones(g.arrayBits));
    chip.ues = Ones(g.uesBits);
    chip.cfg = Ones(g.cfgBits);
    // The signature row's cells past the signature hold 0, as a programmer writes them.
    chip.pes = Bits(static_cast<size_t>(g.pesBits), 0);
    // Has to come after pes is given its size, because the bytes are stored by index. On a
    // GAL22V10 the 10 bytes fill cells 0-79 and cells 80-131 keep their 0.
    SetSignatureBytes(chip, BlankSignature(type));
    return chip;
}

// Refills the cells in place, so every row keeps its width. The signature is left alone, and so is
// the stuck list: a faulty fuse stays faulty through an erase.
void EraseArray(Chip& chip) {
    for (Bits& row : chip.array)
        std::fill(row.begin(), row.end(), 1);
    std::fill(chip.ues.begin(), chip.ues.end(), 1);
    std::fill(chip.cfg.begin(), chip.cfg.end(), 1);
    chip.security = false;
}

// The whole signature row goes to 1, including the cells past the signature that BlankChip sets to
// 0. SignatureBytes then returns 0xFF for each byte.
void EraseAll(Chip& chip) {
    EraseArray(chip);
    std::fill(chip.pes.begin(), chip.pes.end(), 1);
}

// Needs pes to hold at least 8 * pesBytes cells. The first cell of each group of eight is the
// lowest bit: cells 8-15 reading 0,1,0,0,0,0,0,0 give byte 1 the value 0x02.
std::vector<uint8_t> SignatureBytes(const Chip& chip) {
    std::vector<uint8_t> bytes(static_cast<size_t>(Geometry(chip.type).pesBytes), 0);
    for (size_t k = 0; k < bytes.size(); ++k)
        for (int b = 0; b < 8; ++b)
            if (chip.pes[k * 8 + static_cast<size_t>(b)]) bytes[k] |= static_cast<uint8_t>(1 << b);
    return bytes;
}

// A list that is too short is padded with 0 bytes and surplus bytes are ignored. Cells past the
// signature keep their value.
void SetSignatureBytes(Chip& chip, const std::vector<uint8_t>& bytes) {
    const size_t n = static_cast<size_t>(Geometry(chip.type).pesBytes);
    for (size_t k = 0; k < n; ++k) {
        const uint8_t byte = k < bytes.size() ? bytes[k] : 0;
        // For example, 0x1A as byte 2 sets cells 16-23 to 0,1,0,1,1,0,0,0.
        for (int b = 0; b < 8; ++b)
            chip.pes[k * 8 + static_cast<size_t>(b)] = (byte >> b) & 1;
    }
}

// The order of the lines is part of the format: ParseChipFile wants the type first, and after the
// security line it accepts nothing but stuck lines.
std::string ChipFileText(const Chip& chip) {
    const ChipGeometry& g = Geometry(chip.type);
    std::string out = std::string("type ") + ChipTypeName(chip.type) + "\n";
    for (int r = 0; r < g.arrayRows; ++r)
        out +=
            "row " + std::to_string(r) + " " + BitText(chip.array[static_cast<size_t>(r)]) + "\n";
    out += "row " + std::to_string(g.uesRow) + " " + BitText(chip.ues) + "\n";
    out += "row " + std::to_string(g.pesRow) + " " + BitText(chip.pes) + "\n";
    out += "config " + BitText(chip.cfg) + "\n";
    out += std::string("security ") + (chip.security ? "1" : "0") + "\n";
    for (const auto& [fuse, value] : chip.stuck)
        out += "stuck " + std::to_string(fuse) + " " + std::to_string(value) + "\n";
    return out;
}

// Builds the chip in a local and moves it to *chip only once everything has been checked, so a
// refused file leaves the caller's chip untouched. Between the type and security lines, rows and
// config may come in any order.
bool ParseChipFile(const std::string& text, const std::string& name, Chip* chip,
                   std::string* error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    bool haveType = false, haveSecurity = false, haveCfg = false;
    Chip result;
    std::vector<bool> seen; // by row address 0..63
    auto fail = [&](const std::string& what) {
        if (error) *error = name + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    // Checks the width before storing anything. A bad character can leave the row half filled,
    // which does no harm because the local chip is then dropped.
    auto parseBits = [&](const std::string& word, int width, const std::string& what, Bits* bits) {
        if (static_cast<int>(word.size()) != width)
            return fail(what + " has " + std::to_string(word.size()) + " bits; the " +
                        ChipTypeName(result.type) + " holds " + std::to_string(width));
        bits->resize(word.size());
        for (size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '0' && word[i] != '1')
                return fail(what + ": bit " + std::to_string(i) + " is '" +
                            std::string(1, word[i]) + "', not 0 or 1");
            (*bits)[i] = word[i] == '1';
        }
        return true;
    };

    while (std::getline(in, line)) {
        ++lineNo;
        // Words would skip the carriage return of a CRLF file anyway; removing it keeps it out of
        // the messages that quote the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        if (!haveType) {
            if (w[0] != "type" || w.size() != 2)
                return fail("expected \"type NAME\" first, found \"" + line + "\"");
            std::optional<ChipType> type = ParseChipType(w[1]);
            if (!type)
                return fail("unknown chip type \"" + w[1] +
                            "\" (known: " + std::string(ChipTypeNameList()) + ")");
            // Starting from a blank chip gives the array all its rows, so a row line can point
            // straight into it.
            result = BlankChip(*type);
            seen.assign(64, false);
            haveType = true;
            continue;
        }
        const ChipGeometry& g = Geometry(result.type);
        // Tested ahead of the general refusal below. A stuck line before the security line doesn't
        // match here and ends up refused as unknown.
        if (haveSecurity && w[0] == "stuck") {
            int fuse = 0;
            // The five-digit limit keeps std::stoi within range, and the digits-only test keeps it
            // from throwing.
            const bool digits = w.size() == 3 && !w[1].empty() && w[1].size() <= 5 &&
                                w[1].find_first_not_of("0123456789") == std::string::npos;
            if (digits) fuse = std::stoi(w[1]);
            if (!digits || (w[2] != "0" && w[2] != "1"))
                return fail("expected \"stuck FUSE 0|1\", found \"" + line + "\"");
            // A GAL16V8 has 32 * 64 = 2048 array fuses, so 2047 is the last one accepted; a
            // GAL22V10 has 44 * 132 = 5808.
            if (fuse >= g.arrayRows * g.arrayBits)
                return fail("stuck " + w[1] + ": the " + ChipTypeName(result.type) +
                            "'s array fuses are 0-" +
                            std::to_string(g.arrayRows * g.arrayBits - 1));
            result.stuck.emplace_back(fuse, static_cast<uint8_t>(w[2] == "1"));
            continue;
        }
        if (haveSecurity) return fail("nothing may follow the security line but stuck lines");
        if (w[0] == "row") {
            int n = 0;
            if (w.size() != 3 || !ParseInt(w[1], &n))
                return fail("expected \"row N BITS\", found \"" + line + "\"");
            Bits* target = nullptr;
            int width = 0;
            // On a GAL22V10, 0-43 are array rows, 44 is the UES and 58 the signature, so 45 is
            // refused.
            if (n < g.arrayRows) {
                target = &result.array[static_cast<size_t>(n)];
                width = g.arrayBits;
            } else if (n == g.uesRow) {
                target = &result.ues;
                width = g.uesBits;
            } else if (n == g.pesRow) {
                target = &result.pes;
                width = g.pesBits;
            } else {
                return fail("row " + w[1] + " is not a row of the " + ChipTypeName(result.type) +
                            " (array 0-" + std::to_string(g.arrayRows - 1) + ", UES " +
                            std::to_string(g.uesRow) + ", signature " + std::to_string(g.pesRow) +
                            ")");
            }
            // By now n has matched a real row, at most 58, so it fits the 64 flags; ParseInt alone
            // would let 999 through.
            if (seen[static_cast<size_t>(n)]) return fail("row " + w[1] + " appears twice");
            seen[static_cast<size_t>(n)] = true;
            if (!parseBits(w[2], width, "row " + w[1], target)) return false;
        } else if (w[0] == "config") {
            if (w.size() != 2) return fail("expected \"config BITS\", found \"" + line + "\"");
            if (haveCfg) return fail("config appears twice");
            haveCfg = true;
            if (!parseBits(w[1], g.cfgBits, "config", &result.cfg)) return false;
        } else if (w[0] == "security") {
            if (w.size() != 2 || (w[1] != "0" && w[1] != "1"))
                return fail("expected \"security 0\" or \"security 1\", found \"" + line + "\"");
            result.security = w[1] == "1";
            haveSecurity = true;
        } else if (w[0] == "type") {
            return fail("a second type line");
        } else {
            return fail("unknown line \"" + line + "\" (expected row, config or security)");
        }
    }
    // Has to come before the row checks: without a type line, seen is still empty and must not be
    // indexed.
    if (!haveType) return fail("empty: no \"type NAME\" line");
    const ChipGeometry& g = Geometry(result.type);
    // Gives no line number, since an absent row belongs to no line.
    auto missing = [&](const std::string& what) {
        if (error) *error = name + ": " + what + " is missing";
        return false;
    };
    for (int r = 0; r < g.arrayRows; ++r)
        if (!seen[static_cast<size_t>(r)]) return missing("row " + std::to_string(r));
    if (!seen[static_cast<size_t>(g.uesRow)])
        return missing("row " + std::to_string(g.uesRow) + " (UES)");
    if (!seen[static_cast<size_t>(g.pesRow)])
        return missing("row " + std::to_string(g.pesRow) + " (signature)");
    if (!haveCfg) return missing("the config line");
    if (!haveSecurity) return missing("the security line");
    *chip = std::move(result);
    return true;
}

bool ReadChipFile(const std::string& path, Chip* chip, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "Cannot open the chip file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    // An empty file leaves the text empty, and the parser then reports the absent type line.
    text << in.rdbuf();
    return ParseChipFile(text.str(), path, chip, error);
}

bool WriteChipFile(const std::string& path, const Chip& chip, std::string* error) {
    const std::string temp = path + ".tmp";
    {
        // The inner block closes the stream before the rename. The temporary sits beside the real
        // file, which keeps both in one directory for that rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            if (error) *error = "Cannot write the chip file " + temp + ": " + std::strerror(errno);
            return false;
        }
        out << ChipFileText(chip);
        // Pushes out buffered text so that the test below can see a failed write, such as on a
        // full disk.
        out.flush();
        if (!out) {
            if (error) *error = "Cannot write the chip file " + temp + ": write failed";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // The message is built first because the remove below reuses ec and would overwrite the
        // reason.
        if (error) *error = "Cannot replace the chip file " + path + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace board
