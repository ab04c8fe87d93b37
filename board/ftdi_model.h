// The FTDI adapter's model: an FT232H in MPSSE mode with the emulated board wired to it as
// the adapter's wiring table says, standing behind the libftdi seam. It runs the command
// stream the FTDI port device writes on a timeline of its own (a USB latency each way, the
// clock commands at the engine's rate) and hands every pin change to the board as the register
// byte a parallel port would hold, at the time the adapter would make it; a read's answer is
// there when the engine has reached it and the latency has passed, and the program's clock
// waits for it as it would for the real adapter. So the whole of an operation reaches the
// board through the adapter's commands: the same writes, rule checks and pulse widths.
// A pin change reaches the board once the program's clock has passed its time (at the next
// call of the seam, or at a read that needs it), so that a purge drops the commands the engine
// has not run yet, as the adapter's does; at close the engine runs what it holds.
#pragma once

#include <cstdint>
#include <vector>

#include "board/emulated_board.h"
#include "port/ftdi_calls.h"

namespace board {

class FtdiModel {
  public:
    // One USB high-speed microframe each way: the soonest a transfer reaches the adapter, and
    // an answer the host.
    static constexpr uint64_t kLatencyNanos = 125000;

    explicit FtdiModel(EmulatedBoard* board); // takes the place of the libftdi table
    ~FtdiModel();                             // puts the previous table back
    FtdiModel(const FtdiModel&) = delete;
    FtdiModel& operator=(const FtdiModel&) = delete;

    // What the adapter was sent, in order, and in how many transfers.
    const std::vector<uint8_t>& Stream() const { return stream_; }
    int Transfers() const { return transfers_; }
    // When the engine will have run everything it was sent (nanoseconds on the clock).
    uint64_t DoneNanos() const { return doneNanos_; }
    // Commands the model does not know, or bytes that end inside a command: none for a good
    // device.
    const std::vector<std::string>& Anomalies() const { return anomalies_; }
    // Every control value the board got from the adapter, with its time: the pins as a meter
    // on the board would see them.
    struct PinWrite {
        uint64_t nanos;
        uint8_t control;
    };
    const std::vector<PinWrite>& Controls() const { return controls_; }
    // The `nth` transfer from now on (0: the next) fails as a USB error would, and sends
    // nothing; the ones after it go through.
    void FailTransfer(int nth) { failIn_ = nth; }
    // The engine runs everything it was sent (the adapter closed, or a test looks at the end).
    void Drain() { CatchUp(UINT64_MAX); }

    // The seam's entries reach the model through these.
    int Write(const uint8_t* bytes, int size);
    int Read(uint8_t* bytes, int size);
    void Open() { mpsse_ = false; }
    void SetBitmode(unsigned char mode) { mpsse_ = mode == BITMODE_MPSSE; }
    void Purge(); // both buffers emptied: what the engine has not run is never run

  private:
    void Run(const uint8_t* bytes, size_t size, uint64_t& at);
    uint8_t PinsOf(bool low) const;
    void CatchUp(uint64_t nanos); // the pin changes up to that time reach the board

    EmulatedBoard* board_;
    FtdiCalls saved_;
    bool mpsse_ = false;
    bool divideBy5_ = true;
    uint16_t divisor_ = 0;
    uint8_t adbus_ = 0, adbusDir_ = 0, acbus_ = 0, acbusDir_ = 0;
    std::vector<uint8_t> stream_;
    int transfers_ = 0;
    uint64_t doneNanos_ = 0;
    struct Answer {
        uint8_t byte;
        uint64_t readyNanos;
    };
    std::vector<Answer> answers_;
    std::vector<std::string> anomalies_;
    struct Change {
        uint64_t nanos;
        wiring::Register reg;
        uint8_t value;
    };
    std::vector<Change> pending_; // in time order
    std::vector<PinWrite> controls_;
    int failIn_ = -1;
};

} // namespace board
