// Direct port I/O against a recording kernel: the permission for the three registers, the
// resting control value first, one instruction per access at the right address, the
// permission given back at close, and the messages when the permission is refused.
#include <gtest/gtest.h>

#include <cerrno>

#include "port/clock.h"
#include "port/io.h"
#include "port/ports.h"
#include "tests/support/kernel_recorder.h"

namespace {

TEST(DirectTest, RegistersGoToTheirAddressesInsideThePermission) {
    clockctl::UseVirtualClock();
    KernelRecorder kernel;
    kernel.status = 0x3F;
    portio::AttachPort(0x278, &kDirectPort, MakeDirectContext(0x278));
    outp(0x278, 0x7F);
    outp(0x27A, 0x0E);
    EXPECT_EQ(inp(0x279), 0x3F);
    portio::DetachAllPorts();
    EXPECT_EQ(kernel.Texts(), "ioperm 0278 3 1, outb 027A 06, outb 0278 7F, outb 027A 0E, "
                              "inb 0279, ioperm 0278 3 0");
}

TEST(DirectTest, ARefusedPermissionSaysWhatIsMissing) {
    struct Case {
        int error;
        const char* message;
    };
    const Case cases[] = {
        {EPERM, "Cannot get direct access to I/O ports 0x0278-0x027A: Operation not permitted. "
                "Direct port access needs root or the capability CAP_SYS_RAWIO; a port the "
                "kernel knows works through /dev/parportN without it."},
        {ENOSYS, "Cannot get direct access to I/O ports 0x0278-0x027A: Function not "
                 "implemented. This system offers no direct port I/O (a container or virtual "
                 "machine?); use a port the kernel knows, through /dev/parportN."},
    };
    for (const Case& c : cases) {
        KernelRecorder kernel;
        kernel.FailAt("ioperm", 0, c.error);
        std::string error;
        EXPECT_FALSE(kDirectPort.open(MakeDirectContext(0x278), &error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(kernel.Texts(), "ioperm 0278 3 1"); // and no access
    }
}

} // namespace
