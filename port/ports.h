// The parallel-port devices the platform offers, and the printer-port table (what the PC BIOS
// table gave): the kernel's parallel ports in order, LPT1 to LPT3, 0 where absent. The kernel's
// ppdev device is used whenever the kernel knows the port; direct port I/O (ioperm) serves a
// base it does not list, and needs the I/O privilege.
#pragma once

#include <cstdint>
#include <string>

#include "port/io.h"

// ppdev on /dev/parportN (the port at `base`): open, PPEXCL, PPCLAIM and the board's resting
// control value at open, PPRELEASE and close at close; one claim for the whole run.
extern const PortDevice kPpdevPort;
void* MakePpdevContext(const std::string& devicePath, uint16_t base);

// Direct I/O through ioperm; bases below 0x100 are refused.
extern const PortDevice kDirectPort;
void* MakeDirectContext(uint16_t base);

// The kernel's parallel ports under `root` (/sys/bus/parport/devices and
// /proc/sys/dev/parport/parportN/base-addr below it): base addresses and device paths.
struct KernelPort {
    uint16_t base;
    std::string device; // /dev/parportN
};
int ReadKernelPorts(KernelPort out[3], const std::string& root = "/");
// The device of the kernel's port at `base` (any of them, not only the first three); "" when
// the kernel drives no port there.
std::string KernelPortDevice(uint16_t base, const std::string& root = "/");

// The table the system reads as the BIOS printer-port table.
void SetPrinterPortTable(const uint16_t table[3]);
const uint16_t* PrinterPortTable();

// Attaches ppdev for every kernel port and fills the table from them.
void UseKernelPorts(const std::string& root = "/");
