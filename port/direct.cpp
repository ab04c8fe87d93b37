// Direct port I/O through ioperm, for a port base the kernel does not list. It needs the I/O
// privilege (root or CAP_SYS_RAWIO) and bypasses the kernel's claim on the port, so it is
// only taken where ppdev cannot serve, after the kernel's list of claimed I/O ranges has been
// checked (ioports_fence); bases below 0x100 are refused because the PC's own devices (timer,
// interrupt and DMA controllers) live there. Port instructions cannot fail, so nothing here
// can notice a port that is gone.
#include <cerrno>
#include <cstring>
#include <vector>

#include "port/ioports_fence.h"
#include "port/kernel_calls.h"
#include "port/ports.h"
#include "port/trace.h"

namespace {

struct DirectContext {
    uint16_t base;
    bool enabled = false;
};

std::vector<DirectContext*>& Contexts() {
    static auto* contexts = new std::vector<DirectContext*>;
    return *contexts;
}

bool Open(void* context, std::string* error) {
    auto* c = static_cast<DirectContext*>(context);
    if (c->base < 0x100 || c->base > 0xFFFD) {
        *error = "Refusing direct access to I/O ports " + RegisterRange(c->base) +
                 ": no parallel port lies there. Check the port address.";
        return false;
    }
    if (!c->enabled) {
        if (kernelcalls.ioperm(c->base, 3, 1) != 0) {
            const int reason = errno;
            // ENOSYS: the kernel offers no port I/O at all (a container, a virtual machine
            // sandbox, or no x86 machine), whatever the privilege; otherwise the privilege is
            // what is missing.
            const char* remedy =
                reason == ENOSYS
                    ? ". This system offers no direct port I/O (a container or virtual "
                      "machine?); use a port the kernel knows, through /dev/parportN."
                    : ". Direct port access needs root or the capability CAP_SYS_RAWIO; a port "
                      "the kernel knows works through /dev/parportN without it.";
            *error = "Cannot get direct access to I/O ports " + RegisterRange(c->base) + ": " +
                     std::strerror(reason) + remedy;
            return false;
        }
        c->enabled = true;
        // Whatever the port held before (a BIOS leaves 0x0C, VPP on with VCC off on this
        // board), the board rests from the first access on.
        kernelcalls.outb(wiring::kRestingControl, static_cast<uint16_t>(c->base + 2));
        TracePortAccess(true, static_cast<uint16_t>(c->base + 2), wiring::kRestingControl);
    }
    return true;
}

GuardReach Reach(void*) {
    return GuardReach{GuardReach::PortIo, -1};
}

void Close(void* context) {
    auto* c = static_cast<DirectContext*>(context);
    if (c->enabled) kernelcalls.ioperm(c->base, 3, 0);
    c->enabled = false;
}

void WriteData(void* context, uint8_t value) {
    kernelcalls.outb(value, static_cast<DirectContext*>(context)->base);
}

void WriteControl(void* context, uint8_t value) {
    auto* c = static_cast<DirectContext*>(context);
    kernelcalls.outb(value, static_cast<uint16_t>(c->base + 2));
}

uint8_t ReadStatus(void* context) {
    const auto* c = static_cast<DirectContext*>(context);
    return kernelcalls.inb(static_cast<uint16_t>(c->base + 1));
}

} // namespace

const PortDevice kDirectPort{"direct", Open, Close, WriteData, WriteControl, ReadStatus, Reach};

void* MakeDirectContext(uint16_t base) {
    auto* context = new DirectContext{base};
    Contexts().push_back(context);
    return context;
}
