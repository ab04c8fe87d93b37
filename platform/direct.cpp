// Direct port I/O through ioperm, for a port base the kernel does not list. It needs the I/O
// privilege (root or CAP_SYS_RAWIO) and bypasses the kernel's claim on the port, so it is
// only taken where ppdev cannot serve; bases below 0x100 are refused because the PC's own
// devices (timer, interrupt and DMA controllers) live there.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define MORVENIX_HAS_PORT_IO 1
#endif

#include "platform/ports.h"

namespace {

struct DirectContext {
    uint16_t base;
    bool enabled = false;
};

std::vector<DirectContext*>& Contexts() {
    static auto* contexts = new std::vector<DirectContext*>;
    return *contexts;
}

std::string Range(uint16_t base) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04X-0x%04X", base, base + 2);
    return text;
}

bool Open(void* context, std::string* error) {
    auto* c = static_cast<DirectContext*>(context);
    if (c->base < 0x100 || c->base > 0xFFFD) {
        *error = "Refusing direct access to I/O ports " + Range(c->base) +
                 ": no parallel port lies there. Check the port address.";
        return false;
    }
#ifdef MORVENIX_HAS_PORT_IO
    if (ioperm(c->base, 3, 1) != 0) {
        const int reason = errno;
        // ENOSYS: the kernel offers no port I/O at all (a container or a virtual machine
        // sandbox), whatever the privilege; otherwise the privilege is what is missing.
        const char* remedy =
            reason == ENOSYS
                ? ". This system offers no direct port I/O (a container or virtual machine?); "
                  "use a port the kernel knows, through /dev/parportN."
                : ". Direct port access needs root or the capability CAP_SYS_RAWIO; a port the "
                  "kernel knows works through /dev/parportN without it.";
        *error = "Cannot get direct access to I/O ports " + Range(c->base) + ": " +
                 std::strerror(reason) + remedy;
        return false;
    }
    c->enabled = true;
    return true;
#else
    *error = "Cannot get direct access to I/O ports " + Range(c->base) +
             ": this machine has no x86 port I/O. Use a port the kernel knows (/dev/parportN).";
    return false;
#endif
}

void Close(void* context) {
    auto* c = static_cast<DirectContext*>(context);
#ifdef MORVENIX_HAS_PORT_IO
    if (c->enabled) ioperm(c->base, 3, 0);
#endif
    c->enabled = false;
}

void WriteData(void* context, uint8_t value) {
#ifdef MORVENIX_HAS_PORT_IO
    outb(value, static_cast<DirectContext*>(context)->base);
#else
    (void)context;
    (void)value;
#endif
}

void WriteControl(void* context, uint8_t value) {
#ifdef MORVENIX_HAS_PORT_IO
    outb(value, static_cast<DirectContext*>(context)->base + 2);
#else
    (void)context;
    (void)value;
#endif
}

uint8_t ReadStatus(void* context) {
#ifdef MORVENIX_HAS_PORT_IO
    return inb(static_cast<DirectContext*>(context)->base + 1);
#else
    (void)context;
    return 0xFF;
#endif
}

} // namespace

const PortDevice kDirectPort{"direct", Open, Close, WriteData, WriteControl, ReadStatus};

void* MakeDirectContext(uint16_t base) {
    auto* context = new DirectContext{base};
    Contexts().push_back(context);
    return context;
}
