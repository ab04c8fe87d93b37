// The kernel's parallel-port device, /dev/parportN, claimed exclusively for the whole time it
// is open. It needs no privilege beyond access to the device file (group lp), which is why it
// serves every port the kernel knows; the price is one ioctl per register access.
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
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "platform/ports.h"

namespace {

// Returns 0, or the errno value of the failure.
int PpdevIoctl(int fd, unsigned long request, void* argument) {
    return ioctl(fd, request, argument) == 0 ? 0 : errno;
}

struct PpdevContext {
    std::string path;
    int fd = -1;
};

// Contexts live as long as the program: the I/O space holds them by pointer.
std::vector<PpdevContext*>& Contexts() {
    static auto* contexts = new std::vector<PpdevContext*>;
    return *contexts;
}

// What usually helps, by the system's reason.
const char* Remedy(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return " Is your user in the group lp?";
    case ENOENT:
        return " Is the module ppdev loaded (modprobe ppdev)?";
    case ENXIO:
    case ENODEV:
        return " Does the kernel still know this port (module parport_pc)?";
    case EBUSY:
        return " Is another program using the port, such as a print spooler or the lp driver?";
    default:
        return "";
    }
}

std::string Failure(const char* what, const std::string& path, int error) {
    return std::string(what) + " " + path + ": " + std::strerror(error) + "." + Remedy(error);
}

bool Open(void* context, std::string* error) {
    auto* c = static_cast<PpdevContext*>(context);
    c->fd = ::open(c->path.c_str(), O_RDWR | O_CLOEXEC);
    if (c->fd < 0) {
        *error = Failure("Cannot open", c->path, errno);
        return false;
    }
    // PPEXCL must come before PPCLAIM: nobody else may share the port while the board is
    // driven, not even between two accesses.
    const char* step = "Cannot get exclusive use of";
    int result = PpdevIoctl(c->fd, PPEXCL, nullptr);
    if (result == 0) {
        step = "Cannot claim";
        result = PpdevIoctl(c->fd, PPCLAIM, nullptr);
    }
    if (result != 0) {
        *error = Failure(step, c->path, result);
        ::close(c->fd);
        c->fd = -1;
        return false;
    }
    return true;
}

void Close(void* context) {
    auto* c = static_cast<PpdevContext*>(context);
    if (c->fd < 0) return;
    PpdevIoctl(c->fd, PPRELEASE, nullptr);
    ::close(c->fd);
    c->fd = -1;
}

void WriteData(void* context, uint8_t value) {
    PpdevIoctl(static_cast<PpdevContext*>(context)->fd, PPWDATA, &value);
}

void WriteControl(void* context, uint8_t value) {
    PpdevIoctl(static_cast<PpdevContext*>(context)->fd, PPWCONTROL, &value);
}

uint8_t ReadStatus(void* context) {
    uint8_t value = 0xFF;
    PpdevIoctl(static_cast<PpdevContext*>(context)->fd, PPRSTATUS, &value);
    return value;
}

} // namespace

const PortDevice kPpdevPort{"ppdev", Open, Close, WriteData, WriteControl, ReadStatus};

void* MakePpdevContext(const std::string& devicePath) {
    auto* context = new PpdevContext{devicePath};
    Contexts().push_back(context);
    return context;
}
