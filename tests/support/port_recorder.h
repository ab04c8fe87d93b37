// A port device that records every register access with its time, for every suite that checks
// what reaches the parallel port. It is attached at a base (and at more with AlsoAt); with
// PassTo it hands each access on to another device, the emulated board as a rule, and
// otherwise answers status reads through `status`. It takes the place of whatever served that
// base, so a suite that calls portio::DetachAllPorts() must Attach() it again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "port/io.h"

namespace board {
class EmulatedBoard;
}

struct PortAccess {
    char reg; // 'D' data write, 'C' control write, 'S' status read
    uint8_t value;
    uint64_t nanos; // clock at the access
    uint64_t Micros() const { return nanos / 1000; }
};

class PortRecorder {
  public:
    explicit PortRecorder(uint16_t base = 0x378); // attached at once
    ~PortRecorder();                              // detached from every base it serves
    PortRecorder(const PortRecorder&) = delete;
    PortRecorder& operator=(const PortRecorder&) = delete;

    void Attach();              // at its base again, after portio::DetachAllPorts()
    void AlsoAt(uint16_t base); // the same recorder (and device behind it) at another base
    void PassTo(const PortDevice* inner, void* context); // null: answer through `status`
    void PassTo(board::EmulatedBoard& board);

    // The accesses as "C0C D7E ...", status reads as "S" and the byte read.
    std::string Sequence() const;
    // The writes alone, "C06", "D7F", ..., for comparison with a sequence written by hand.
    std::vector<std::string> Writes() const;
    int StatusReads() const;
    // Rising SCLK edges: data writes that set bit 7 after one that had it clear.
    int Clocks() const;
    // The SDIN level (bit 0) at each rising SCLK edge, in order.
    std::vector<int> ClockedBits() const;
    // STB pulses: from a control write that takes STB low (bit 0 set) to the next that brings
    // it high, in microseconds.
    std::vector<uint64_t> StrobeWidths() const;
    // Pauses between consecutive writes of at least `from` and less than `to` microseconds.
    int Gaps(uint64_t from, uint64_t to) const;

    std::vector<PortAccess> accesses;
    std::function<uint8_t()> status = [] { return uint8_t{0x00}; }; // without a device behind
    std::string openError; // non-empty: open fails with it (before the device behind is asked)
    int opens = 0;
    int closes = 0;

  private:
    static const PortDevice kDevice;
    uint16_t base_;
    std::vector<uint16_t> others_;
    const PortDevice* inner_ = nullptr;
    void* innerContext_ = nullptr;
};
