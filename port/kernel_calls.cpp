// The real entries of the kernel-call table. Each is a thin wrapper with the table's
// signature, so the backends never name a system call themselves; the port instructions
// exist on x86 only, and elsewhere ioperm says so and the others do nothing.
#include "port/kernel_calls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define MORVENIX_HAS_PORT_IO 1
#endif

namespace {

int Open(const char* path, int flags) {
    return ::open(path, flags);
}

int Close(int fd) {
    return ::close(fd);
}

int Ioctl(int fd, unsigned long request, void* argument) {
    return ::ioctl(fd, request, argument);
}

#ifdef MORVENIX_HAS_PORT_IO
int Ioperm(unsigned long from, unsigned long count, int on) {
    return ::ioperm(from, count, on);
}
uint8_t Inb(uint16_t address) {
    return ::inb(address);
}
void Outb(uint8_t value, uint16_t address) {
    ::outb(value, address);
}
#else
int Ioperm(unsigned long, unsigned long, int) {
    errno = ENOSYS;
    return -1;
}
uint8_t Inb(uint16_t) {
    return 0xFF;
}
void Outb(uint8_t, uint16_t) {}
#endif

} // namespace

const KernelCalls kRealKernelCalls{Open, Close, Ioctl, Ioperm, Inb, Outb};

KernelCalls kernelcalls = kRealKernelCalls;
