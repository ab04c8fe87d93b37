// A port device that records every register access with its time, for the tests of the
// signal layer, the bit protocol and the parameter dialog. It stands where a real port would
// (attached to the I/O space at a base) and answers status reads through a function, so a
// test can play a device that shifts bits out on the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/io.h"

struct PortAccess {
    char reg; // 'D' data, 'C' control, 'S' status read
    uint8_t value;
    uint64_t nanos; // clock at the access
};

class PortRecorder {
  public:
    explicit PortRecorder(uint16_t base = 0x378) : base_(base) {
        ioctl::AttachPort(base_, &kDevice, this);
    }
    ~PortRecorder() { ioctl::AttachPort(base_, nullptr, nullptr); }
    PortRecorder(const PortRecorder&) = delete;
    PortRecorder& operator=(const PortRecorder&) = delete;

    // The accesses as "C0C D7E ...", status reads as "S" and the byte read.
    std::string Sequence() const {
        std::string out;
        char item[8];
        for (const PortAccess& a : accesses) {
            std::snprintf(item, sizeof item, "%s%c%02X", out.empty() ? "" : " ", a.reg, a.value);
            out += item;
        }
        return out;
    }

    std::vector<PortAccess> accesses;
    std::function<uint8_t()> status = [] { return uint8_t{0x00}; };
    std::string openError; // non-empty: open fails with it
    int opens = 0;
    int closes = 0;

  private:
    static PortRecorder* Self(void* context) { return static_cast<PortRecorder*>(context); }
    void Record(char reg, uint8_t value) {
        accesses.push_back({reg, value, clockctl::PeekNanos()});
    }

    static constexpr PortDevice kDevice{
        "recorder",
        [](void* c, std::string* error) {
            Self(c)->opens++;
            if (Self(c)->openError.empty()) return true;
            *error = Self(c)->openError;
            return false;
        },
        [](void* c) { Self(c)->closes++; },
        [](void* c, uint8_t v) { Self(c)->Record('D', v); },
        [](void* c, uint8_t v) { Self(c)->Record('C', v); },
        [](void* c) {
            const uint8_t v = Self(c)->status();
            Self(c)->Record('S', v);
            return v;
        },
    };

    uint16_t base_;
};
