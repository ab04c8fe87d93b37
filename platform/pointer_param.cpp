// Pointers carried in a 32-bit LPARAM. A token names one of 64 slots and carries a serial
// number, so a token older than 64 conversions (or any other number) turns back into null
// instead of into some other pointer.
#include <array>
#include <cstdint>

#include "platform/dialog.h"
#include "platform/engine_internal.h"

namespace {

constexpr uint32_t kTag = 0x40000000;
constexpr uint32_t kSerialMask = 0x00FFFFFF; // a multiple of the slot count, so slots cycle
constexpr size_t kSlots = 64;

struct Slot {
    LPARAM token = 0;
    const void* pointer = nullptr;
};
std::array<Slot, kSlots> slots;
uint32_t serial = 0;

} // namespace

LPARAM PointerParam(const void* pointer) {
    if (!pointer) return 0;
    serial = (serial + 1) & kSerialMask;
    const LPARAM token = static_cast<LPARAM>(kTag | serial);
    slots[serial % kSlots] = Slot{token, pointer};
    return token;
}

void* ParamPointer(LPARAM param) {
    const uint32_t bits = static_cast<uint32_t>(param);
    if ((bits & ~kSerialMask) != kTag) return nullptr;
    const Slot& slot = slots[(bits & kSerialMask) % kSlots];
    return slot.token == param ? const_cast<void*>(slot.pointer) : nullptr;
}

namespace engine::detail {
void ResetPointerParams() {
    slots = {};
    serial = 0;
}
} // namespace engine::detail
