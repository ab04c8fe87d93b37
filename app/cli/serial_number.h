// Serial numbers in the UES: the number each chip of a run gets, as the bytes of the type's
// user signature, and the serial file that keeps the next number between runs. The file is
// checked before the first chip is touched and locked only while a number is drawn or given
// back, so several boards write their chips at once. A number is taken from the file when a
// chip's write begins; a chip that fails gives it back: to the file when no board has drawn
// since, otherwise to this run's next chip. So numbers are unique, and the only gap is a
// number given back that no later chip of the run took, which the run names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// decimal: ASCII digits, hex: upper-case hexadecimal ASCII digits, both zero-padded to the
// UES's width; binary: the number as a big-endian counter over every UES byte.
enum class SerialFormat { Decimal, Hex, Binary };

struct SerialPlan {
    bool given = false; // --serial was given
    uint64_t start = 0, step = 1;
    SerialFormat format = SerialFormat::Decimal;
    std::string file; // --serial-file: the next number is kept there; "" for none
};

// "START[:STEP]" in decimal, STEP at least 1.
bool ParseSerialStart(const std::string& text, SerialPlan* plan, std::string* error);
bool ParseSerialFormat(const std::string& text, SerialFormat* format, std::string* error);

// The UES bytes for `number`; false with a sentence when it needs more digits than `bytes`.
bool SerialBytes(uint64_t number, SerialFormat format, int bytes, const char* typeName,
                 std::vector<uint8_t>* out, std::string* error);
// The number that UES bytes hold in `format`; none when they hold no number of it.
std::optional<uint64_t> NumberOfSerialBytes(const std::vector<uint8_t>& bytes,
                                            SerialFormat format);

// The numbers of a run: from the plan's start, or from the serial file. Check looks at the
// file and the next number before any chip; Draw gives the number for the next chip;
// Consumed keeps it after a chip verified; Returned gives it back after a chip failed.
// Without a file the numbers only count.
class SerialSource {
  public:
    // `uesBytes` and `typeName`: the UES every number must fit.
    SerialSource(SerialPlan plan, int uesBytes, std::string typeName);
    ~SerialSource();
    SerialSource(const SerialSource&) = delete;
    SerialSource& operator=(const SerialSource&) = delete;

    // The serial file (created holding START when missing) is a regular file that can be
    // locked, read and rewritten and holds one number that fits the UES.
    bool Check(std::string* error);
    std::optional<uint64_t> Draw(std::string* error);
    bool Consumed(std::string* error);
    void Returned();
    // Gives back to the file what this run holds; the numbers that could not go back.
    std::vector<uint64_t> Finish();

    // The last Draw failed because the numbers ran out (past the UES or past 2^64-1): no
    // later chip can get one.
    bool Exhausted() const { return exhausted_; }
    const std::vector<uint64_t>& Used() const { return used_; }
    std::optional<uint64_t> Out() const { return out_; } // the number of the chip under way

  private:
    int OpenLocked(std::string* error);
    bool ReadNext(int fd, uint64_t* next, std::string* error);
    bool Fits(uint64_t number, std::string* error);
    bool GiveBack(uint64_t number);

    SerialPlan plan_;
    int uesBytes_;
    std::string typeName_;
    uint64_t next_;                 // without a file: the next number never drawn
    std::optional<uint64_t> out_;   // the number the chip being written has
    std::vector<uint64_t> pool_;    // numbers given back that the file could not take
    std::vector<uint64_t> used_;
    bool exhausted_ = false;
};

} // namespace cli
