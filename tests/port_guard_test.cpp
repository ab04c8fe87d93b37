// The guard against a recording kernel that outlives the program: a forked program opens a
// port (ppdev, direct, or an FTDI or GPIO adapter), drives it and is killed with SIGKILL in the middle of a control
// write, or ends on its own; the test, as the guard's new parent, collects the guard and
// checks what it wrote: VPP off, then at least 2 ms later VCC off, from the value being
// written when the program died, and nothing at all after a power-down.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/emulated_board.h"
#include "board/ftdi_model.h"
#include "board/gpio_model.h"
#include "port/adapter_wiring.h"
#include "port/adapters.h"
#include "port/clock.h"
#include "port/guard.h"
#include "port/io.h"
#include "port/ports.h"
#include "port/trace.h"
#include "tests/support/engine_support.h"
#include "tests/support/ftdi_recorder.h"
#include "tests/support/gpio_recorder.h"
#include "tests/support/kernel_recorder.h"

namespace {

constexpr uint16_t kBase = 0x378;

struct GuardCase {
    const char* name;
    bool ppdev;
    std::vector<uint8_t> controls;  // what the program writes, in order
    bool hangOnLast;                // the last write never returns: the program is killed in it
    bool kill;                      // otherwise the program ends by itself after the writes
    std::vector<std::string> guard; // what the guard must write
};

// The processes whose parent is `pid`.
std::vector<int> ChildrenOf(int pid) {
    std::vector<int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid)
            children.push_back(std::stoi(name));
    }
    return children;
}

// What the descriptors of `pid` lead to: "/dev/null", "socket:[...]" as "socket", ...
std::vector<std::string> DescriptorsOf(int pid) {
    std::vector<std::string> targets;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::string target = std::filesystem::read_symlink(entry.path()).string();
        for (const char* kind : {"pipe", "socket"})
            if (target.rfind(std::string(kind) + ":", 0) == 0) target = kind;
        targets.push_back(target);
    }
    std::sort(targets.begin(), targets.end());
    return targets;
}

// Waits for process `pid` (0: any child) to end, at most five seconds; its pid, or 0.
int Reap(int pid) {
    for (int i = 0; i < 500; i++) {
        const int got = waitpid(pid == 0 ? -1 : pid, nullptr, WNOHANG);
        if (got > 0) return got;
        usleep(10000);
    }
    return 0;
}

// The nanoseconds from VPP off to VCC off at the board's pins when the FTDI adapter's model,
// set up as the program sets it up, runs the bytes of a recorded bulk transfer.
uint64_t VccAfterVppAtThePins(const std::string& bulk) {
    clockctl::UseVirtualClock();
    board::EmulatedBoard chip;
    board::FtdiModel model(&chip);
    model.Open();
    model.SetBitmode(BITMODE_MPSSE);
    const uint8_t setUp[] = {0x8A, 0x97, 0x8D, 0x85, 0x86, 0x1D, 0x00};
    model.Write(setUp, sizeof setUp);
    std::vector<uint8_t> bytes;
    std::istringstream words(bulk.substr(bulk.find(" 02 ") + 4));
    for (std::string word; words >> word;)
        bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    model.Write(bytes.data(), static_cast<int>(bytes.size()));
    model.Drain();
    uint64_t vppOff = 0, vccOff = 0;
    for (const board::FtdiModel::PinWrite& w : model.Controls()) {
        if (!wiring::On(w.control, wiring::VPP) && vppOff == 0) vppOff = w.nanos;
        if (!wiring::On(w.control, wiring::VCC) && vccOff == 0) vccOff = w.nanos;
    }
    EXPECT_GT(vppOff, 0u);
    clockctl::UseRealClock();
    return vccOff - vppOff;
}

class GuardTest : public ::testing::Test {
  protected:
    // The test becomes the parent of the guard once the program is gone, and can wait for it.
    void SetUp() override { prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }
    void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); }
};

TEST_F(GuardTest, PowersTheBoardDownWhenTheProgramDiesAndOnlyThen) {
    const GuardCase cases[] = {
        // Killed while the programming pulse begins (STB low, VPP on, P/V high): the guard
        // powers down from the value being written, not from the one before it.
        {"ppdev, killed in a write",
         true,
         {0x0A, 0x08, 0x00, 0x01},
         true,
         true,
         {"PPWCONTROL 03", "PPWCONTROL 07"}},
        {"direct, killed in a write",
         false,
         {0x0A, 0x08, 0x00, 0x01},
         true,
         true,
         {"outb 037A 03", "outb 037A 07"}},
        {"ppdev, killed while powered for reading",
         true,
         {0x0A},
         false,
         true,
         {"PPWCONTROL 0A", "PPWCONTROL 0E"}},
        {"ppdev, killed at rest", true, {0x0A, 0x0E, 0x06}, false, true, {}},
        {"ppdev, ends after its power-down",
         true,
         {0x0A, 0x08, 0x0A, 0x0E, 0x06},
         false,
         false,
         {}},
        {"direct, ends after its power-down", false, {0x0A, 0x08, 0x0A, 0x0E}, false, false, {}},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        KernelRecorder kernel;
        if (c.hangOnLast)
            kernel.HangAt(c.ppdev ? "PPWCONTROL" : "outb 037A",
                          static_cast<int>(c.controls.size()));
        TempDir dir;
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        char said = 0;
        const pid_t program = fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            close(ready[0]);
            close(go[1]);
            clockctl::UseRealClock();
            EnableGuard(true);
            // A file the program holds open, which the guard must not keep.
            OpenPortTrace(dir.File("port.trace"));
            portio::AttachPort(kBase, c.ppdev ? &kPpdevPort : &kDirectPort,
                               c.ppdev ? MakePpdevContext("/dev/parport0", kBase)
                                       : MakeDirectContext(kBase));
            for (size_t i = 0; i < c.controls.size(); i++) {
                // Told just before the write that hangs, so the kill lands inside it.
                if (c.hangOnLast && i + 1 == c.controls.size()) write(ready[1], "w", 1);
                outp(kBase + 2, c.controls[i]);
            }
            write(ready[1], "e", 1);
            // Ends when the test closes its end, or is killed before.
            read(go[0], &said, 1);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        ASSERT_EQ(read(ready[0], &said, 1), 1);
        close(ready[0]);

        const std::vector<int> guards = ChildrenOf(program);
        ASSERT_EQ(guards.size(), 1u);
        const int guard = guards[0];
        // The guard holds its lifeline and, for ppdev, the port's descriptor: nothing else.
        const std::vector<std::string> held = c.ppdev
                                                  ? std::vector<std::string>{"/dev/null", "socket"}
                                                  : std::vector<std::string>{"socket"};
        EXPECT_EQ(DescriptorsOf(guard), held);

        if (c.kill) kill(program, SIGKILL);
        close(go[1]);
        ASSERT_EQ(Reap(program), program);
        ASSERT_EQ(Reap(guard), guard) << "the guard did not end";

        std::vector<RecordedCall> written;
        for (const RecordedCall& call : kernel.Calls())
            if (call.pid == guard && call.text.rfind(c.ppdev ? "PPWCONTROL" : "outb", 0) == 0)
                written.push_back(call);
        std::vector<std::string> texts;
        for (const RecordedCall& call : written)
            texts.push_back(call.text);
        EXPECT_EQ(texts, c.guard) << kernel.Texts();
        if (written.size() == 2) {
            EXPECT_GE(written[1].nanos - written[0].nanos, 2000000);
        }
        // The guard never claims or opens anything of its own.
        const std::string all = kernel.Texts(guard);
        EXPECT_EQ(all.find("PPCLAIM"), std::string::npos) << all;
        EXPECT_EQ(all.find("open"), std::string::npos) << all;
    }
}

// A guard that cannot reach the port refuses the port with the reason; the next command
// tries the guard again without opening the port anew.
TEST_F(GuardTest, APortWithoutItsGuardIsNotUsed) {
    KernelRecorder kernel;
    kernel.FailAt("ioperm 0378 3 1", 1, EACCES); // the guard's own, in the child
    EnableGuard(true);
    portio::AttachPort(kBase, &kDirectPort, MakeDirectContext(kBase));
    std::string error;
    EXPECT_FALSE(portio::PortReady(kBase, &error));
    EXPECT_EQ(error, "Cannot start the guard that powers the board down if the program is "
                     "killed: it cannot reach the port: Permission denied.");
    outp(kBase + 2, 0x0A); // not sent
    portio::ForgetPortFailures();
    EXPECT_TRUE(portio::PortReady(kBase, &error)) << error;
    outp(kBase + 2, 0x0A);
    portio::DetachAllPorts();
    EnableGuard(false);
    EXPECT_EQ(kernel.Texts(getpid()),
              "ioperm 0378 3 1, outb 037A 06, outb 037A 0A, ioperm 0378 3 0");
    EXPECT_EQ(kernel.Count("ioperm 0378 3 1"), 3); // the program's, two guards'
}

// A signal the program catches, arriving again and again while it writes (a timer, the
// real-time limit's SIGXCPU), interrupts the look at the guard's socket: that is no sign of
// a guard that has ended, and the writes go on.
TEST_F(GuardTest, ACaughtSignalDuringAWriteDoesNotEndIt) {
    KernelRecorder kernel;
    EnableGuard(true);
    clockctl::UseRealClock();
    portio::AttachPort(kBase, &kPpdevPort, MakePpdevContext("/dev/parport0", kBase));
    struct sigaction action {}, old {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &old);
    const itimerval flood{{0, 20}, {0, 20}};
    setitimer(ITIMER_REAL, &flood, nullptr);
    std::string error;
    bool ready = true;
    for (int i = 0; i < 20000 && ready; i++) {
        outp(kBase + 2, i % 2 ? 0x0A : 0x0E);
        ready = portio::PortReady(kBase, &error);
    }
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    EXPECT_TRUE(ready) << error;
    portio::DetachAllPorts();
    EnableGuard(false);
}

// The adapters' guards share the descriptor that holds the program's claim (the usbfs file of
// the FTDI adapter, the GPIO control lines' request) and write through it with plain ioctls:
// the GPIO lines' values twice, 2 ms apart or more; the FTDI adapter's buffers purged, so that
// nothing the program queued runs after the guard, then the whole power-down in one command
// stream, which the adapter's model runs with VPP off at the pins 2 ms or more before VCC off.
TEST_F(GuardTest, TheAdaptersGuardsPowerDownThroughTheSharedDescriptor) {
    struct Case {
        const char* name;
        bool ftdi;
        bool kill;
        std::vector<std::string> guard;
    };
    const Case cases[] = {
        {"ftdi, killed in a programming pulse", true, true,
         {"USBDEVFS_CONTROL 40 00 0001 0001", "USBDEVFS_CONTROL 40 00 0002 0001",
          "USBDEVFS_BULK 02 80 08 E9 8F 76 01 80 48 E9"}},
        {"gpio, killed in a programming pulse", false, true,
         {"GPIOHANDLE_SET_LINE_VALUES 1 0 0 0", "GPIOHANDLE_SET_LINE_VALUES 1 0 1 0"}},
        {"ftdi, ends after its power-down", true, false, {}},
        {"gpio, ends after its power-down", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KernelRecorder kernel;
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        char said = 0;
        const pid_t program = fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            close(ready[0]);
            close(go[1]);
            clockctl::UseRealClock();
            EnableGuard(true);
            board::EmulatedBoard chip;
            board::GpioModel model(&chip, "gpiochip0", adapter::kRaspberryPiOffsets);
            GpioRecorder gpio;
            FtdiRecorder ftdi;
            gpio.descriptor = ftdi.descriptor = open("/dev/null", O_RDWR);
            if (c.ftdi)
                portio::AttachPort(kBase, &kFtdiPort, MakeFtdiContext("", kBase));
            else
                portio::AttachPort(kBase, &kGpioPort,
                                   MakeGpioContext({"gpiochip0", adapter::kRaspberryPiOffsets}, kBase));
            // VCC on, then VPP on and the pulse begun; or all that and the power-down.
            for (uint8_t control : {0x0A, 0x08})
                outp(kBase + 2, control);
            if (!c.kill)
                for (uint8_t control : {0x0A, 0x0E, 0x06})
                    outp(kBase + 2, control);
            if (!c.kill) portio::DetachAllPorts();
            write(ready[1], "e", 1);
            read(go[0], &said, 1);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        ASSERT_EQ(read(ready[0], &said, 1), 1);
        close(ready[0]);
        const std::vector<int> guards = ChildrenOf(program);
        if (c.kill) {
            ASSERT_EQ(guards.size(), 1u);
            kill(program, SIGKILL);
        }
        close(go[1]);
        ASSERT_EQ(Reap(program), program);
        for (int guard : guards)
            ASSERT_EQ(Reap(guard), guard) << "the guard did not end";
        std::vector<RecordedCall> written;
        for (const RecordedCall& call : kernel.Calls())
            if (call.pid != program) written.push_back(call);
        std::vector<std::string> texts;
        for (const RecordedCall& call : written)
            texts.push_back(call.text);
        EXPECT_EQ(texts, c.guard) << kernel.Texts();
        if (!c.ftdi && written.size() == 2) {
            EXPECT_GE(written[1].nanos - written[0].nanos, 2000000);
        }
        if (c.ftdi && !written.empty()) {
            EXPECT_GE(VccAfterVppAtThePins(texts.back()), 2000000u);
        }
    }
}

} // namespace
