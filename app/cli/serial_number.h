// Serial numbers in the UES: the number each chip of a run gets, as the bytes of the type's
// user signature, and the serial file that keeps the next number between runs. The file is
// locked from the moment a number is drawn until the chip that got it verified (or failed),
// so two runs drawing from one file take turns, and a number is consumed only by a chip that
// verified: a failed chip's number goes to the next chip.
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

// The numbers of a run: from the plan's start, or from the serial file. Draw gives the number
// for the next chip (locking the file first); Consumed moves on after a chip verified;
// Returned gives the number back after a chip failed. Without a file the numbers only count.
class SerialSource {
  public:
    explicit SerialSource(SerialPlan plan) : plan_(std::move(plan)), next_(plan_.start) {}
    ~SerialSource();
    SerialSource(const SerialSource&) = delete;
    SerialSource& operator=(const SerialSource&) = delete;

    std::optional<uint64_t> Draw(std::string* error);
    bool Consumed(std::string* error);
    void Returned();

    const std::vector<uint64_t>& Used() const { return used_; }

  private:
    void Unlock();

    SerialPlan plan_;
    uint64_t next_;
    int fd_ = -1; // the serial file, locked while a number is out
    std::optional<uint64_t> out_;
    std::vector<uint64_t> used_;
};

} // namespace cli
