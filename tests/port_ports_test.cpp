// The printer-port table from a fake /sys and /proc tree, the ppdev and direct devices'
// refusals with their messages, the I/O space's routing of addresses to port devices and
// its memory of failures, and the port trace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "port/clock.h"
#include "port/interrupt.h"
#include "port/io.h"
#include "port/ports.h"
#include "port/trace.h"
#include "tests/support/engine_support.h"
#include "tests/support/port_recorder.h"

namespace {

class PortsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clockctl::UseVirtualClock();
        portio::AllowDirectPorts(false);
    }
    void TearDown() override {
        ClosePortTrace();
        portio::DetachAllPorts();
        const uint16_t none[3] = {0, 0, 0};
        SetPrinterPortTable(none);
    }
    // parportN with its base-addr text ("" for a port without the file).
    void AddPort(const std::string& name, const std::string& baseAddr) {
        namespace fs = std::filesystem;
        fs::create_directories(fs::path(root.Path()) / "sys/bus/parport/devices" / name);
        if (baseAddr.empty()) return;
        const fs::path dir = fs::path(root.Path()) / "proc/sys/dev/parport" / name;
        fs::create_directories(dir);
        WriteFileBytes((dir / "base-addr").string(), baseAddr);
    }
    TempDir root;
};

TEST_F(PortsTest, KernelPortsInKernelOrderUpToThree) {
    AddPort("parport10", "956\n");
    AddPort("parport1", "632\t1656\n");
    AddPort("parport2", ""); // no base: not a port of the table
    AddPort("parport0", "888\t1912\n");
    AddPort("parport11", "1000\n");
    AddPort("lp0", "");
    KernelPort ports[3];
    ASSERT_EQ(ReadKernelPorts(ports, root.Path()), 3);
    const uint16_t bases[] = {0x378, 0x278, 0x3BC};
    const char* names[] = {"parport0", "parport1", "parport10"};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ports[i].base, bases[i]);
        EXPECT_EQ(ports[i].device, root.Path() + "/dev/" + names[i]);
    }
}

TEST_F(PortsTest, NoKernelPortsGiveAnEmptyTable) {
    KernelPort ports[3];
    EXPECT_EQ(ReadKernelPorts(ports, root.Path()), 0);
    EXPECT_EQ(ReadKernelPorts(ports, root.Path() + "/nothing"), 0);
    UseKernelPorts(root.Path());
    const uint16_t* table = PrinterPortTable();
    EXPECT_EQ(table[0] | table[1] | table[2], 0);
}

TEST_F(PortsTest, UseKernelPortsFillsTheTableAndServesTheBasesByPpdev) {
    AddPort("parport0", "888\n");
    AddPort("parport1", "632\n");
    std::filesystem::create_directories(root.File("dev"));
    WriteFileBytes(root.File("dev/parport1"), ""); // a file, but no port device
    UseKernelPorts(root.Path());
    const uint16_t* table = PrinterPortTable();
    EXPECT_EQ(table[0], 0x378);
    EXPECT_EQ(table[1], 0x278);
    EXPECT_EQ(table[2], 0);

    std::string error;
    EXPECT_FALSE(portio::PortReady(0x378, &error));
    EXPECT_EQ(error, "Cannot open " + root.Path() +
                         "/dev/parport0: No such file or directory. Is the module ppdev loaded "
                         "(modprobe ppdev)?");
    EXPECT_FALSE(portio::PortReady(0x278, &error));
    EXPECT_EQ(error, "Cannot get exclusive use of " + root.Path() +
                         "/dev/parport1: Inappropriate ioctl for device.");
    // Accesses to a port that cannot open are dropped, reads give 0xFF.
    EXPECT_EQ(inp(0x379), 0xFF);
}

TEST_F(PortsTest, PpdevNamesThePermissionRemedy) {
    if (geteuid() == 0) GTEST_SKIP() << "root opens every file";
    std::filesystem::create_directories(root.File("dev"));
    WriteFileBytes(root.File("dev/parport0"), "");
    std::filesystem::permissions(root.File("dev/parport0"), std::filesystem::perms::none);
    std::string error;
    EXPECT_FALSE(kPpdevPort.open(MakePpdevContext(root.File("dev/parport0"), 0x378), &error));
    EXPECT_EQ(error, "Cannot open " + root.File("dev/parport0") +
                         ": Permission denied. Is your user in the group lp?");
}

TEST_F(PortsTest, BasesWithoutDeviceAreRefusedWithTheirAddress) {
    std::string error;
    EXPECT_FALSE(portio::PortReady(0x278, &error));
    EXPECT_NE(error.find("0x0278"), std::string::npos) << error;
    EXPECT_FALSE(portio::PortReady(0xFFFE, &error));
    EXPECT_NE(error.find("0xFFFE"), std::string::npos) << error;

    // Direct I/O never reaches the PC's own devices below 0x100, even when allowed.
    portio::AllowDirectPorts(true);
    EXPECT_FALSE(portio::PortReady(0x40, &error));
    EXPECT_NE(error.find("0x0040 is no parallel-port base"), std::string::npos) << error;
    EXPECT_FALSE(kDirectPort.open(MakeDirectContext(0x80), &error));
    EXPECT_EQ(error, "Refusing direct access to I/O ports 0x0080-0x0082: no parallel port lies "
                     "there. Check the port address.");
}

TEST_F(PortsTest, AddressesReachTheirRegistersOnly) {
    PortRecorder recorder(0x278);
    recorder.status = [] { return uint8_t{0x5A}; };
    outp(0x278, 0x11);
    outp(0x279, 0x22); // status takes no writes
    outp(0x27A, 0x33);
    EXPECT_EQ(inp(0x279), 0x5A);
    EXPECT_EQ(inp(0x278), 0xFF); // data and control are not read back
    EXPECT_EQ(inp(0x27B), 0xFF);
    outp(0x27B, 0x44);
    outp(0x1234, 0x55);
    EXPECT_EQ(inp(0x1234), 0xFF);
    EXPECT_EQ(recorder.Sequence(), "D11 C33 S5A");
    EXPECT_EQ(recorder.opens, 1); // opened at the first access and kept open
}

TEST_F(PortsTest, OpenFailureIsKeptUntilForgotten) {
    PortRecorder recorder(0x3BC);
    recorder.openError = "no luck";
    std::string error;
    EXPECT_FALSE(portio::PortReady(0x3BC, &error));
    EXPECT_EQ(error, "no luck");
    outp(0x3BC, 1);
    EXPECT_EQ(inp(0x3BD), 0xFF);
    EXPECT_FALSE(portio::PortReady(0x3BC, &error));
    EXPECT_EQ(recorder.opens, 1);
    EXPECT_TRUE(recorder.accesses.empty());

    recorder.openError.clear();
    portio::ForgetPortFailures();
    EXPECT_TRUE(portio::PortReady(0x3BC, &error));
    EXPECT_EQ(recorder.opens, 2);
    portio::DetachAllPorts();
    EXPECT_EQ(recorder.closes, 1);
}

TEST_F(PortsTest, EveryAccessAndClockReadingPollsForAnInterrupt) {
    static int hooked = 0;
    SetInterruptHook([] { hooked++; });
    for (auto call : {+[] { inp(0x40); }, +[] { outp(0x378, 0); }, +[] { timeGetTime(); }}) {
        hooked = 0;
        RequestInterrupt();
        call();
        EXPECT_EQ(hooked, 1);
    }
    SetInterruptHook(nullptr);
}

TEST_F(PortsTest, TraceHasOneLinePerServedRegisterAccess) {
    TempDir dir;
    EXPECT_FALSE(OpenPortTrace(dir.File("missing/port.trace")));
    PortRecorder recorder(0x378);
    recorder.status = [] { return uint8_t{0x7F}; };
    clockctl::AdvanceMicros(500);
    ASSERT_TRUE(OpenPortTrace(dir.File("port.trace")));
    clockctl::AdvanceMicros(120345);
    outp(0x37A, 0x0E);
    inp(0x40);
    inp(0x379);
    outp(0x1234, 1);
    outp(0x379, 1);
    outp(0x378, 0xA5);
    // Complete before the trace is closed.
    EXPECT_EQ(ReadFileBytes(dir.File("port.trace")),
              "120346 W 037A 0E\n120347 R 0379 7F\n120348 W 0378 A5\n");
}

} // namespace
