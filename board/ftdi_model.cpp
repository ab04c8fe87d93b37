// The MPSSE engine of the model: the set, read and wait commands the adapter sends, each at
// its time on the adapter's timeline. A command that the engine would take but the adapter
// never sends (data shifting, say) is an anomaly: the model would not know its timing.
#include "board/ftdi_model.h"

#include <cstdio>

#include "port/adapter_wiring.h"
#include "port/clock.h"
#include "port/ftdi_mpsse.h"
#include "port/vcd.h"

namespace board {

namespace {

FtdiModel* active = nullptr;

// The context the adapter passes around is the model itself; nothing dereferences it.
ftdi_context* Create() {
    return reinterpret_cast<ftdi_context*>(active);
}
void Destroy(ftdi_context*) {}
int SetInterface(ftdi_context*, ftdi_interface) {
    return 0;
}
int OpenDevice(ftdi_context*, int vendor, int product, const char*) {
    // An FT232H: the first product the adapter looks for.
    if (vendor != 0x0403 || product != 0x6014) return -3;
    active->Open();
    return 0;
}
int Succeed(ftdi_context*) {
    return 0;
}
int Purge(ftdi_context*) {
    active->Purge();
    return 0;
}
int CloseDevice(ftdi_context*) {
    active->Drain();
    return 0;
}
int SetLatency(ftdi_context*, unsigned char) {
    return 0;
}
int SetBitmode(ftdi_context*, unsigned char, unsigned char mode) {
    active->SetBitmode(mode);
    return 0;
}
int WriteBytes(ftdi_context*, const unsigned char* bytes, int size) {
    return active->Write(bytes, size);
}
int ReadBytes(ftdi_context*, unsigned char* bytes, int size) {
    return active->Read(bytes, size);
}
const char* ErrorString(ftdi_context*) {
    return "the model fails no call";
}
int NoDescriptor(ftdi_context*) {
    return -1;
}

constexpr FtdiCalls kModelCalls{Create,      Destroy,     SetInterface, OpenDevice, Succeed,
                                SetLatency,  SetBitmode,  Purge,        WriteBytes, ReadBytes,
                                CloseDevice, ErrorString, NoDescriptor, true};

// High-speed USB carries some 40 bytes a microsecond once a transfer is under way.
constexpr uint64_t kNanosPerByte = 25;

} // namespace

FtdiModel::FtdiModel(EmulatedBoard* board) : board_(board), saved_(ftdicalls) {
    active = this;
    ftdicalls = kModelCalls;
}

FtdiModel::~FtdiModel() {
    Drain();
    ftdicalls = saved_;
    active = nullptr;
}

int FtdiModel::Write(const uint8_t* bytes, int size) {
    CatchUp(clockctl::PeekNanos());
    if (failIn_ >= 0 && failIn_-- == 0) return -1; // LIBUSB_ERROR_IO, as libftdi passes it on
    stream_.insert(stream_.end(), bytes, bytes + size);
    transfers_++;
    const uint64_t arrives =
        clockctl::PeekNanos() + kLatencyNanos + kNanosPerByte * static_cast<uint64_t>(size);
    uint64_t at = doneNanos_ > arrives ? doneNanos_ : arrives;
    Run(bytes, static_cast<size_t>(size), at);
    doneNanos_ = at;
    return size;
}

// The answers ready by now, after the program's clock has waited for the first of them.
int FtdiModel::Read(uint8_t* bytes, int size) {
    if (answers_.empty()) return 0;
    const uint64_t now = clockctl::PeekNanos();
    const uint64_t ready = answers_.front().readyNanos;
    if (ready > now) {
        if (clockctl::IsVirtual())
            clockctl::AdvanceNanos(ready - now);
        else
            SleepMicros(static_cast<uint32_t>((ready - now + 999) / 1000));
    }
    // Once waited for, the first answer is there, also while the program's clock is held (a
    // write the guard noted, made at its time).
    const uint64_t by = ready > now ? ready : now;
    CatchUp(by);
    int n = 0;
    while (n < size && !answers_.empty() && answers_.front().readyNanos <= by) {
        bytes[n++] = answers_.front().byte;
        answers_.erase(answers_.begin());
    }
    return n;
}

// The pins of a bus as a read of the engine gives them: the outputs as driven, ACK from the
// board (the only input that is wired).
uint8_t FtdiModel::PinsOf(bool low) const {
    const adapter::Bus bus = low ? adapter::Bus::ADBUS : adapter::Bus::ACBUS;
    uint8_t pins =
        low ? static_cast<uint8_t>(adbus_ & adbusDir_) : static_cast<uint8_t>(acbus_ & acbusDir_);
    for (const adapter::FtdiPin& p : adapter::kFtdiPins)
        if (p.bus == bus && p.line.reg == wiring::Register::Status &&
            adapter::LevelOf(p.line, board_->ReadStatus()))
            pins = static_cast<uint8_t>(pins | 1u << p.bit);
    return pins;
}

void FtdiModel::Run(const uint8_t* bytes, size_t size, uint64_t& at) {
    const uint64_t nanosPerClock =
        (divideBy5_ ? 2000u * 5u : 2000u) * (1u + divisor_) / 60u; // 60 MHz, or 12 MHz
    const auto apply = [this, &at](wiring::Register reg, adapter::Bus bus, uint8_t pins) {
        pending_.push_back({at, reg, adapter::RegisterFromFtdi(bus, reg, pins)});
    };
    const auto answer = [this, &at](uint8_t byte) {
        answers_.push_back({byte, at + kLatencyNanos});
    };
    // A read of the pins needs the board as the engine meets it.
    const auto readPins = [this, &at](bool low) {
        CatchUp(at);
        if (low != (adapter::BusOf(wiring::Register::Status) == adapter::Bus::ADBUS))
            return PinsOf(low);
        const bool held = clockctl::PeekHeld();
        const uint64_t heldNanos = clockctl::PeekNanos();
        clockctl::HoldPeekAt(at);
        WaveformPortAccess(false, static_cast<int>(wiring::Register::Status), board_->ReadStatus());
        clockctl::ReleasePeek();
        if (held) clockctl::HoldPeekAt(heldNanos);
        return PinsOf(low);
    };
    size_t i = 0;
    const auto need = [&](size_t n) {
        if (i + n <= size) return true;
        anomalies_.push_back("a command cut off at the end of a transfer");
        i = size;
        return false;
    };
    while (i < size) {
        const uint8_t op = bytes[i];
        if (!mpsse_) {
            anomalies_.push_back("bytes sent before the MPSSE mode was set");
            return;
        }
        switch (op) {
        case mpsse::kSetLow:
            if (!need(3)) break;
            adbus_ = bytes[i + 1];
            adbusDir_ = bytes[i + 2];
            apply(wiring::Register::Control, adapter::Bus::ADBUS, adbus_);
            i += 3;
            break;
        case mpsse::kSetHigh:
            if (!need(3)) break;
            acbus_ = bytes[i + 1];
            acbusDir_ = bytes[i + 2];
            apply(wiring::Register::Data, adapter::Bus::ACBUS, acbus_);
            i += 3;
            break;
        case mpsse::kReadLow:
        case mpsse::kReadHigh:
            answer(readPins(op == mpsse::kReadLow));
            i += 1;
            break;
        case mpsse::kClockBits:
            if (!need(2)) break;
            at += (bytes[i + 1] + 1u) * nanosPerClock;
            i += 2;
            break;
        case mpsse::kClockBytes:
            if (!need(3)) break;
            at += (bytes[i + 1] + (bytes[i + 2] << 8) + 1u) * 8u * nanosPerClock;
            i += 3;
            break;
        case mpsse::kClockDivisor:
            if (!need(3)) break;
            divisor_ = static_cast<uint16_t>(bytes[i + 1] | bytes[i + 2] << 8);
            i += 3;
            return Run(bytes + i, size - i, at); // the new rate from here on
        case mpsse::kDivideBy5Off:
            divideBy5_ = false;
            i += 1;
            return Run(bytes + i, size - i, at);
        case mpsse::kAdaptiveOff:
        case mpsse::kThreePhaseOff:
        case mpsse::kLoopbackOff:
        case mpsse::kSendImmediate:
            i += 1;
            break;
        default: {
            // What the engine answers to an opcode it does not know; the adapter's probe.
            if (op != mpsse::kSyncProbe) {
                char text[48];
                std::snprintf(text, sizeof text, "unknown MPSSE command %02X", op);
                anomalies_.push_back(text);
            }
            answer(mpsse::kBadCommand);
            answer(op);
            i += 1;
        }
        }
    }
}

void FtdiModel::CatchUp(uint64_t nanos) {
    // Inside an access the port layer holds its time: it is the same after.
    const bool held = clockctl::PeekHeld();
    const uint64_t heldNanos = clockctl::PeekNanos();
    size_t done = 0;
    while (done < pending_.size() && pending_[done].nanos <= nanos) {
        const Change& c = pending_[done++];
        clockctl::HoldPeekAt(c.nanos);
        if (c.reg == wiring::Register::Data) {
            board_->WriteData(c.value);
        } else {
            board_->WriteControl(c.value);
            controls_.push_back({c.nanos, c.value});
        }
        WaveformPortAccess(true, static_cast<int>(c.reg), c.value);
        clockctl::ReleasePeek();
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
    if (held) clockctl::HoldPeekAt(heldNanos);
}

void FtdiModel::Purge() {
    const uint64_t now = clockctl::PeekNanos();
    CatchUp(now);
    pending_.clear();
    answers_.clear();
    if (doneNanos_ > now) doneNanos_ = now;
}

} // namespace board
