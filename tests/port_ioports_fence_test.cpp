// The fence before direct I/O against a fake /proc: who owns a base by the deepest claimed
// range that overlaps its three registers, a kernel parallel port served through its ppdev
// device instead, the refusals with the owner named, a list that hides its addresses, and the
// I/O space taking the verdict before any port permission is asked for.
#include <gtest/gtest.h>

#include <filesystem>

#include "port/io.h"
#include "port/ioports_fence.h"
#include "port/ports.h"
#include "tests/support/engine_support.h"
#include "tests/support/kernel_recorder.h"

namespace {

// The shape of a PC's list: bus windows around everything, a PCI card whose second function
// no driver has taken, the first parallel port's extended registers at base + 0x400.
constexpr const char* kIoports = "0000-0cf7 : PCI Bus 0000:00\n"
                                 "  0000-001f : dma1\n"
                                 "  0040-0043 : timer0\n"
                                 "  0378-037a : parport0\n"
                                 "  03f8-03ff : serial\n"
                                 "  0778-077a : parport0\n"
                                 "0cf8-0cff : PCI conf1\n"
                                 "0d00-ffff : PCI Bus 0000:00\n"
                                 "  d000-dfff : PCI Bus 0000:03\n"
                                 "    d000-d007 : 0000:03:00.0\n"
                                 "      d000-d002 : parport1\n"
                                 "    d010-d017 : 0000:03:00.1\n";

class FenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Write("proc/ioports", kIoports);
        AddPort("parport0", "888\t1912\n");
        AddPort("parport1", "53248\n");
    }
    void TearDown() override {
        portio::AllowDirectPorts(false);
        portio::DetachAllPorts();
    }
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(root.File(name)).parent_path());
        WriteFileBytes(root.File(name), text);
    }
    void AddPort(const std::string& name, const std::string& baseAddr) {
        std::filesystem::create_directories(root.File("sys/bus/parport/devices/" + name));
        Write("proc/sys/dev/parport/" + name + "/base-addr", baseAddr);
    }
    TempDir root;
};

TEST_F(FenceTest, TheDeepestOwnerOfTheRangeDecides) {
    struct Case {
        uint16_t base;
        FenceAnswer::Verdict verdict;
        const char* deviceOrOwner; // the ppdev device below the root, or the owner refused
    };
    const Case cases[] = {
        {0x378, FenceAnswer::KernelPort, "dev/parport0"},
        {0xD000, FenceAnswer::KernelPort, "dev/parport1"}, // under its card and two buses
        {0x278, FenceAnswer::Free, ""},                    // inside a bus window alone
        {0xE000, FenceAnswer::Free, ""},
        {0x3F8, FenceAnswer::Refused, "0x03F8-0x03FA belongs to serial, not to a parallel port"},
        {0x3F6, FenceAnswer::Refused, "belongs to serial"}, // overlaps it by one register
        {0xCF8, FenceAnswer::Refused, "belongs to PCI conf1"},
        // A card no driver took: the kernel can take it by its base.
        {0xD010, FenceAnswer::Refused,
         "belongs to the PCI device 0000:03:00.1, which no driver has claimed: refusing direct "
         "access. If it is a parallel-port card, have the kernel take it with the onboard port "
         "(sudo rmmod lp ppdev parport_pc, then sudo modprobe parport_pc io=0x378,0xD010 "
         "irq=none,none and sudo modprobe ppdev)."},
        {0x778, FenceAnswer::Refused, "no port of it starts at this address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const FenceAnswer answer = CheckDirectRange(c.base, root.Path());
        EXPECT_EQ(answer.verdict, c.verdict) << answer.message;
        if (c.verdict == FenceAnswer::KernelPort)
            EXPECT_EQ(answer.device, root.File(c.deviceOrOwner));
        else
            EXPECT_NE(answer.message.find(c.deviceOrOwner), std::string::npos) << answer.message;
    }
}

TEST_F(FenceTest, AListThatCannotBeReadRefusesEverything) {
    Write("proc/ioports", "0000-0000 : PCI Bus 0000:00\n  0000-0000 : serial\n");
    FenceAnswer answer = CheckDirectRange(0x278, root.Path());
    EXPECT_EQ(answer.verdict, FenceAnswer::Refused);
    EXPECT_NE(answer.message.find("hides its addresses"), std::string::npos) << answer.message;
    std::filesystem::remove(root.File("proc/ioports"));
    answer = CheckDirectRange(0x278, root.Path());
    EXPECT_EQ(answer.verdict, FenceAnswer::Refused);
    EXPECT_NE(answer.message.find("cannot read /proc/ioports"), std::string::npos)
        << answer.message;
}

TEST_F(FenceTest, TheIoSpaceAsksTheFenceBeforeAnyPortPermission) {
    KernelRecorder kernel;
    portio::AllowDirectPorts(true, root.Path());
    std::string error;
    EXPECT_FALSE(portio::PortReady(0x3F8, &error));
    EXPECT_EQ(error, "0x03F8-0x03FA belongs to serial, not to a parallel port: refusing direct "
                     "access. Check the port address (LPT1..LPT3 in the settings).");
    EXPECT_TRUE(portio::PortReady(0x378, &error)) << error;
    EXPECT_TRUE(portio::PortReady(0x278, &error)) << error;
    EXPECT_EQ(kernel.Texts(),
              "open " + root.File("dev/parport0") +
                  ", PPEXCL, PPCLAIM, PPWCONTROL 06, ioperm 0278 3 1, outb 027A 06");
}

} // namespace
