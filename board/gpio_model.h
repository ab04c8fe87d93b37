// The GPIO adapter's model: a GPIO chip whose lines are wired to the emulated board at the
// offsets of a configuration (the README's Raspberry Pi offsets unless told otherwise),
// standing behind the libgpiod seam. A change of the output lines' values reaches the board at
// once, as the register byte a parallel port would hold; a read of ACK gives the board's
// SDOUT. The model keeps every line's state (requested, direction, value, user) so that a
// test can see what the kernel would show, also after a release.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "port/gpio_calls.h"

namespace board {

class GpioModel {
  public:
    static constexpr unsigned kLineCount = 64;

    struct LineState {
        bool requested = false;
        bool output = false;
        int value = 0; // an input, or a released line, reads 0: the model pulls nothing up
        std::string consumer;
    };

    GpioModel(EmulatedBoard* board, const std::string& chip,
              const std::array<unsigned, 13>& offsets); // takes the place of the libgpiod table
    ~GpioModel();                                       // puts the previous table back
    GpioModel(const GpioModel&) = delete;
    GpioModel& operator=(const GpioModel&) = delete;

    const LineState& Line(unsigned offset) const { return lines_.at(offset); }
    // Every control value the board got from the lines, with its time (nanoseconds).
    struct PinWrite {
        uint64_t nanos;
        uint8_t control;
    };
    const std::vector<PinWrite>& Controls() const { return controls_; }
    // The `nth` setting of values from now on (0: the next) fails (EIO) and sets nothing.
    void FailSet(int nth) { failIn_ = nth; }
    const std::string& Chip() const { return chip_; }
    bool ChipOpen() const { return chipOpen_; }

    // The seam's entries reach the model through these.
    gpiod_line* LineAt(unsigned offset);
    unsigned OffsetOf(const gpiod_line* line) const;
    void SetChipOpen(bool open) { chipOpen_ = open; }
    int Request(gpiod_line_bulk* bulk, const char* consumer, const int* values, bool output);
    int SetValues(gpiod_line_bulk* bulk, const int* values);
    int Value(gpiod_line* line);
    void Release(gpiod_line_bulk* bulk);

  private:
    void Drive(wiring::Register reg);
    wiring::Register RegisterOf(const gpiod_line_bulk* bulk) const;

    EmulatedBoard* board_;
    std::string chip_;
    std::array<unsigned, 13> offsets_;
    GpioCalls saved_;
    bool chipOpen_ = false;
    std::array<LineState, kLineCount> lines_{};
    std::array<char, kLineCount> handles_{}; // distinct addresses, one per line
    std::vector<PinWrite> controls_;
    int failIn_ = -1;
};

} // namespace board
