// The recording port device (see the header). A write is timed before the device behind it
// sees it, a status read after it has answered.
#include "tests/support/port_recorder.h"

#include <cstdio>

#include "board/emulated_board.h"
#include "port/clock.h"

namespace {

PortRecorder* Self(void* context) {
    return static_cast<PortRecorder*>(context);
}

} // namespace

PortRecorder::PortRecorder(uint16_t base) : base_(base) {
    Attach();
}

PortRecorder::~PortRecorder() {
    portio::AttachPort(base_, nullptr, nullptr);
    for (uint16_t base : others_)
        portio::AttachPort(base, nullptr, nullptr);
}

void PortRecorder::Attach() {
    portio::AttachPort(base_, &kDevice, this);
}

void PortRecorder::AlsoAt(uint16_t base) {
    others_.push_back(base);
    portio::AttachPort(base, &kDevice, this);
}

void PortRecorder::PassTo(const PortDevice* inner, void* context) {
    inner_ = inner;
    innerContext_ = context;
}

void PortRecorder::PassTo(board::EmulatedBoard& board) {
    PassTo(board::EmulatedBoard::Device(), board.Context());
}

const PortDevice PortRecorder::kDevice{
    "recorder",
    [](void* c, std::string* error) {
        PortRecorder* r = Self(c);
        r->opens++;
        if (!r->openError.empty()) {
            *error = r->openError;
            return false;
        }
        return r->inner_ == nullptr || r->inner_->open(r->innerContext_, error);
    },
    [](void* c) {
        PortRecorder* r = Self(c);
        r->closes++;
        if (r->inner_) r->inner_->close(r->innerContext_);
    },
    [](void* c, uint8_t v) {
        PortRecorder* r = Self(c);
        r->accesses.push_back({'D', v, clockctl::PeekNanos()});
        if (r->inner_) r->inner_->writeData(r->innerContext_, v);
    },
    [](void* c, uint8_t v) {
        PortRecorder* r = Self(c);
        r->accesses.push_back({'C', v, clockctl::PeekNanos()});
        if (r->inner_) r->inner_->writeControl(r->innerContext_, v);
    },
    [](void* c) -> uint8_t {
        PortRecorder* r = Self(c);
        const uint8_t v = r->inner_ ? r->inner_->readStatus(r->innerContext_) : r->status();
        r->accesses.push_back({'S', v, clockctl::PeekNanos()});
        return v;
    },
    nullptr, // no guard: the recorder is a test's instrument
};

std::string PortRecorder::Sequence() const {
    std::string out;
    char item[8];
    for (const PortAccess& a : accesses) {
        std::snprintf(item, sizeof item, "%s%c%02X", out.empty() ? "" : " ", a.reg, a.value);
        out += item;
    }
    return out;
}

std::vector<std::string> PortRecorder::Writes() const {
    std::vector<std::string> out;
    char text[8];
    for (const PortAccess& a : accesses) {
        if (a.reg == 'S') continue;
        std::snprintf(text, sizeof text, "%c%02X", a.reg, a.value);
        out.push_back(text);
    }
    return out;
}

int PortRecorder::StatusReads() const {
    int reads = 0;
    for (const PortAccess& a : accesses)
        reads += a.reg == 'S';
    return reads;
}

int PortRecorder::Clocks() const {
    return static_cast<int>(ClockedBits().size());
}

std::vector<int> PortRecorder::ClockedBits() const {
    std::vector<int> bits;
    bool high = false;
    for (const PortAccess& a : accesses) {
        if (a.reg != 'D') continue;
        const bool now = (a.value & 0x80) != 0;
        if (now && !high) bits.push_back(a.value & 0x01);
        high = now;
    }
    return bits;
}

std::vector<uint64_t> PortRecorder::StrobeWidths() const {
    std::vector<uint64_t> widths;
    bool low = false;
    uint64_t start = 0;
    for (const PortAccess& a : accesses) {
        if (a.reg != 'C') continue;
        const bool now = (a.value & 0x01) != 0;
        if (now && !low) start = a.Micros();
        if (!now && low) widths.push_back(a.Micros() - start);
        low = now;
    }
    return widths;
}

int PortRecorder::Gaps(uint64_t from, uint64_t to) const {
    int gaps = 0;
    const PortAccess* previous = nullptr;
    for (const PortAccess& a : accesses) {
        if (a.reg == 'S') continue;
        if (previous) {
            const uint64_t gap = a.Micros() - previous->Micros();
            if (gap >= from && gap < to) gaps++;
        }
        previous = &a;
    }
    return gaps;
}
