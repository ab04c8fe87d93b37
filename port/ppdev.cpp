// The kernel's parallel-port device, /dev/parportN, claimed exclusively for the whole run. It
// needs no privilege beyond access to the device file (group lp), which is why it serves every
// port the kernel knows; the price is one ioctl per register access, and a claim the kernel
// starts by writing a control value of its own (see Open).
//
// Register values pass through unchanged. PPWDATA ends in parport_write_data, which for a PC
// port is an outb of the byte to base + 0. PPWCONTROL ends in parport_write_control; the PC
// driver (parport_pc) keeps its own bits 4 and 5 (interrupt enable, direction) and writes
// bits 0 to 3 as given, so the port hardware still inverts STROBE, AUTOFEED and SELECT IN on
// the way to the connector exactly as with direct I/O; the values are register values, not
// line levels. PPRSTATUS returns parport_read_status, for a PC port the inb of base + 1, with
// BUSY still inverted by the hardware and ACK as the line stands.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <vector>

#include "port/kernel_calls.h"
#include "port/ports.h"
#include "port/trace.h"

namespace {

// Returns 0, or the errno value of the failure. The register ioctls do not block, but a
// signal (Ctrl-C) may still cut one short, and then it is simply made again.
int PpdevIoctl(int fd, unsigned long request, void* argument) {
    for (;;) {
        if (kernelcalls.ioctl(fd, request, argument) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

struct PpdevContext {
    std::string path;
    uint16_t base;
    int fd = -1;
};

// Contexts live as long as the program: the I/O space holds them by pointer.
std::vector<PpdevContext*>& Contexts() {
    static auto* contexts = new std::vector<PpdevContext*>;
    return *contexts;
}

// What usually helps, by the system's reason. PPEXCL only marks the request; the claim itself
// registers the exclusive device, and the kernel refuses that with ENXIO whenever another
// device is registered on the port: the printer driver lp, or another program's claim (a
// second run of this one). ENXIO comes too when the port has gone from under ppdev.
const char* Remedy(int error, bool claim) {
    switch (error) {
    case EACCES:
    case EPERM:
        return " Is your user in the group lp?";
    case ENOENT:
        return " Is the module ppdev loaded (modprobe ppdev)?";
    case ENXIO:
        if (claim)
            return " Another program or the printer driver lp holds the port: stop the other "
                   "run, or unload the driver (sudo rmmod lp).";
        return " Does the kernel still know this port (module parport_pc)?";
    case ENODEV:
        return " Does the kernel still know this port (module parport_pc)?";
    default:
        return "";
    }
}

std::string Failure(const char* what, const std::string& path, int error, bool claim = false) {
    return std::string(what) + " " + path + ": " + std::strerror(error) + "." +
           Remedy(error, claim);
}

void CloseDevice(PpdevContext* c) {
    kernelcalls.close(c->fd);
    c->fd = -1;
}

// The claim restores the control value the kernel keeps for this device, for a new one
// parport_pc's default 0x0C: on this board VPP on with VCC off, the state power sequencing
// exists to avoid. Nothing can stop that write; the resting value follows it as the very next
// access, and the claim is then held until the program ends, so it happens once per run.
bool Claim(PpdevContext* c, std::string* error) {
    c->fd = kernelcalls.open(c->path.c_str(), O_RDWR | O_CLOEXEC);
    if (c->fd < 0) {
        *error = Failure("Cannot open", c->path, errno);
        return false;
    }
    // PPEXCL must come before PPCLAIM: nobody else may share the port while the board is
    // driven, not even between two accesses.
    int result = PpdevIoctl(c->fd, PPEXCL, nullptr);
    if (result != 0) {
        *error = Failure("Cannot get exclusive use of", c->path, result);
        CloseDevice(c);
        return false;
    }
    result = PpdevIoctl(c->fd, PPCLAIM, nullptr);
    if (result != 0) {
        *error = Failure("Cannot claim", c->path, result, true);
        CloseDevice(c);
        return false;
    }
    uint8_t resting = wiring::kRestingControl;
    result = PpdevIoctl(c->fd, PPWCONTROL, &resting);
    if (result != 0) {
        *error = Failure("Cannot drive", c->path, result);
        PpdevIoctl(c->fd, PPRELEASE, nullptr);
        CloseDevice(c);
        return false;
    }
    TracePortAccess(true, static_cast<uint16_t>(c->base + 2), resting);
    return true;
}

bool Open(void* context, std::string* error) {
    auto* c = static_cast<PpdevContext*>(context);
    return c->fd >= 0 || Claim(c, error);
}

// The guard shares the descriptor, and with it the claim, which no other program can take.
GuardReach Reach(void* context) {
    return GuardReach{GuardReach::Descriptor, static_cast<PpdevContext*>(context)->fd};
}

void Close(void* context) {
    auto* c = static_cast<PpdevContext*>(context);
    if (c->fd < 0) return;
    // A port that is gone answers PPRELEASE with an error; the descriptor goes all the same,
    // and there is nobody left to tell.
    PpdevIoctl(c->fd, PPRELEASE, nullptr);
    CloseDevice(c);
}

// A failed register ioctl means the port is gone (ENODEV, ENXIO or EIO: a card's driver
// unloaded or its device removed). The I/O space then skips every later access to it.
void Lost(PpdevContext* c, int error) {
    portio::PortLost(c, "Lost " + c->path +
                            " in the middle of an operation: " + std::strerror(error) +
                            ". Nothing more was sent to the board, so the operation is "
                            "incomplete (a chip may be partly written or erased). Check the "
                            "adapter and its cable, then start the program again.");
}

void WriteData(void* context, uint8_t value) {
    auto* c = static_cast<PpdevContext*>(context);
    if (const int error = PpdevIoctl(c->fd, PPWDATA, &value)) Lost(c, error);
}

void WriteControl(void* context, uint8_t value) {
    auto* c = static_cast<PpdevContext*>(context);
    if (const int error = PpdevIoctl(c->fd, PPWCONTROL, &value)) Lost(c, error);
}

uint8_t ReadStatus(void* context) {
    auto* c = static_cast<PpdevContext*>(context);
    uint8_t value = 0xFF;
    if (const int error = PpdevIoctl(c->fd, PPRSTATUS, &value)) Lost(c, error);
    return value;
}

} // namespace

const PortDevice kPpdevPort{"ppdev", Open, Close, WriteData, WriteControl, ReadStatus, Reach};

void* MakePpdevContext(const std::string& devicePath, uint16_t base) {
    auto* context = new PpdevContext{devicePath, base};
    Contexts().push_back(context);
    return context;
}
