// The model's lines and what they drive: the lines of one request change together, as the
// kernel sets them in one call, and reach the board as one register write.
#include "board/gpio_model.h"

#include <cerrno>
#include <cstring>

#include "port/adapter_wiring.h"
#include "port/clock.h"
#include "port/vcd.h"

namespace board {

namespace {

GpioModel* active = nullptr;

gpiod_chip* OpenChip(const char* name) {
    const std::string& chip = active->Chip();
    if (chip != name && "/dev/" + chip != name) {
        errno = ENOENT;
        return nullptr;
    }
    active->SetChipOpen(true);
    return reinterpret_cast<gpiod_chip*>(active);
}
void CloseChip(gpiod_chip*) {
    active->SetChipOpen(false);
}
int GetLines(gpiod_chip*, unsigned int* offsets, unsigned int count, gpiod_line_bulk* bulk) {
    gpiod_line_bulk_init(bulk);
    for (unsigned i = 0; i < count; i++) {
        gpiod_line* line = active->LineAt(offsets[i]);
        if (line == nullptr) {
            errno = EINVAL;
            return -1;
        }
        gpiod_line_bulk_add(bulk, line);
    }
    return 0;
}
int RequestOutputs(gpiod_line_bulk* bulk, const char* consumer, const int* values,
                   int* descriptor) {
    *descriptor = -1; // the lines live in the program: the guard notes its power-down
    return active->Request(bulk, consumer, values, true);
}
int RequestInput(gpiod_line* line, const char* consumer) {
    gpiod_line_bulk one;
    gpiod_line_bulk_init(&one);
    gpiod_line_bulk_add(&one, line);
    return active->Request(&one, consumer, nullptr, false);
}
int SetValues(gpiod_line_bulk* bulk, const int* values) {
    return active->SetValues(bulk, values);
}
int GetValue(gpiod_line* line) {
    return active->Value(line);
}
void Release(gpiod_line_bulk* bulk) {
    active->Release(bulk);
}

constexpr GpioCalls kModelCalls{OpenChip,     CloseChip, GetLines, RequestOutputs,
                                RequestInput, SetValues, GetValue, Release,   true};

} // namespace

GpioModel::GpioModel(EmulatedBoard* board, const std::string& chip,
                     const std::array<unsigned, 13>& offsets)
    : board_(board), chip_(chip), offsets_(offsets), saved_(gpiocalls) {
    active = this;
    gpiocalls = kModelCalls;
}

GpioModel::~GpioModel() {
    gpiocalls = saved_;
    active = nullptr;
}

gpiod_line* GpioModel::LineAt(unsigned offset) {
    if (offset >= kLineCount) return nullptr;
    return reinterpret_cast<gpiod_line*>(&handles_[offset]);
}

unsigned GpioModel::OffsetOf(const gpiod_line* line) const {
    return static_cast<unsigned>(reinterpret_cast<const char*>(line) - handles_.data());
}

int GpioModel::Request(gpiod_line_bulk* bulk, const char* consumer, const int* values,
                       bool output) {
    for (unsigned i = 0; i < bulk->num_lines; i++)
        if (lines_[OffsetOf(bulk->lines[i])].requested) {
            errno = EBUSY;
            return -1;
        }
    for (unsigned i = 0; i < bulk->num_lines; i++) {
        LineState& l = lines_[OffsetOf(bulk->lines[i])];
        l = {true, output, output && values != nullptr ? values[i] != 0 : 0, consumer};
    }
    Drive(RegisterOf(bulk));
    return 0;
}

int GpioModel::SetValues(gpiod_line_bulk* bulk, const int* values) {
    if (failIn_ >= 0 && failIn_-- == 0) {
        errno = EIO;
        return -1;
    }
    for (unsigned i = 0; i < bulk->num_lines; i++) {
        LineState& l = lines_[OffsetOf(bulk->lines[i])];
        if (!l.requested || !l.output) {
            errno = EPERM;
            return -1;
        }
        l.value = values[i] != 0;
    }
    Drive(RegisterOf(bulk));
    return 0;
}

int GpioModel::Value(gpiod_line* line) {
    const unsigned offset = OffsetOf(line);
    LineState& l = lines_[offset];
    if (!l.requested) {
        errno = EPERM;
        return -1;
    }
    if (l.output) return l.value;
    for (size_t k = 0; k < offsets_.size(); k++)
        if (offsets_[k] == offset && adapter::kGpioLines[k].line.reg == wiring::Register::Status)
            l.value = adapter::LevelOf(adapter::kGpioLines[k].line, board_->ReadStatus());
    WaveformPortAccess(false, static_cast<int>(wiring::Register::Status), board_->ReadStatus());
    return l.value;
}

void GpioModel::Release(gpiod_line_bulk* bulk) {
    // As gpio-sim does: a released line is an input again, at its pull (none here: 0).
    for (unsigned i = 0; i < bulk->num_lines; i++)
        lines_[OffsetOf(bulk->lines[i])] = {};
}

// The register byte of `reg`'s lines goes to the board once all of them are outputs: at
// every call that sets them, changed or not, as a port's register takes every write.
void GpioModel::Drive(wiring::Register reg) {
    int value = 0;
    for (size_t k = 0; k < offsets_.size(); k++) {
        const adapter::GpioLine& g = adapter::kGpioLines[k];
        if (g.line.reg != reg) continue;
        const LineState& l = lines_[offsets_[k]];
        if (!l.requested || !l.output) return;
        value |= adapter::BitFor(g.line, l.value != 0);
    }
    WaveformPortAccess(true, static_cast<int>(reg), static_cast<uint8_t>(value));
    if (reg == wiring::Register::Data) board_->WriteData(static_cast<uint8_t>(value));
    if (reg == wiring::Register::Control) {
        board_->WriteControl(static_cast<uint8_t>(value));
        controls_.push_back({clockctl::PeekNanos(), static_cast<uint8_t>(value)});
    }
}

// The register the lines of a request or a call belong to (one per request).
wiring::Register GpioModel::RegisterOf(const gpiod_line_bulk* bulk) const {
    const unsigned offset = bulk->num_lines > 0 ? OffsetOf(bulk->lines[0]) : kLineCount;
    for (size_t k = 0; k < offsets_.size(); k++)
        if (offsets_[k] == offset) return adapter::kGpioLines[k].line.reg;
    return wiring::Register::Status;
}

} // namespace board
