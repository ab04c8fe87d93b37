// The system calls through which the real port devices (ppdev, direct I/O and the guard)
// reach the kernel, gathered in one table of function pointers. Tests put their own table in
// place to see every call a backend makes and to make any of them fail; the program never
// changes it. The calls keep their POSIX form: -1 and errno on failure.
#pragma once

#include <cstdint>

struct KernelCalls {
    int (*open)(const char* path, int flags);
    int (*close)(int fd);
    int (*ioctl)(int fd, unsigned long request, void* argument);
    int (*ioperm)(unsigned long from, unsigned long count, int on);
    uint8_t (*inb)(uint16_t address);
    void (*outb)(uint8_t value, uint16_t address);
};

// The kernel's own calls. ioperm, inb and outb fail with ENOSYS where the machine has no
// x86 port I/O.
extern const KernelCalls kRealKernelCalls;

// What the port devices call; kRealKernelCalls unless a test has put another table here.
extern KernelCalls kernelcalls;
