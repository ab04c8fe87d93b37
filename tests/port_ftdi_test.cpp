// The FTDI adapter against a recording libftdi: the set-up at open with the lines at rest
// first, the failures at open with their remedies, register writes queued as one MPSSE
// command each and sent at a read, the waits the program leaves replayed as clock commands
// while the board is powered (and only then), a lost adapter, and the queue sent at close.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/adapter_wiring.h"
#include "port/adapters.h"
#include "port/clock.h"
#include "port/ftdi_mpsse.h"
#include "port/io.h"
#include "tests/support/ftdi_recorder.h"

namespace {

constexpr uint16_t kBase = 0x378;

// The clock pulses of the wait commands between the `from`th and the next set command (0: the
// first) in a stream, and the set commands in order as "80 C8" or "82 81".
struct Scan {
    std::vector<uint64_t> clocksBefore;
    std::vector<std::string> sets;
};
Scan ScanStream(const std::vector<uint8_t>& s) {
    Scan scan;
    uint64_t clocks = 0;
    for (size_t i = 0; i < s.size();) {
        const uint8_t op = s[i];
        if (op == mpsse::kSetLow || op == mpsse::kSetHigh) {
            char text[8];
            std::snprintf(text, sizeof text, "%02X %02X", op, s[i + 1]);
            scan.sets.push_back(text);
            scan.clocksBefore.push_back(clocks);
            clocks = 0;
            i += 3;
        } else if (op == mpsse::kClockBits) {
            clocks += s[i + 1] + 1u;
            i += 2;
        } else if (op == mpsse::kClockBytes) {
            clocks += (s[i + 1] + (s[i + 2] << 8) + 1u) * 8u;
            i += 3;
        } else {
            i += op == mpsse::kClockDivisor ? 3 : 1;
        }
    }
    return scan;
}

class FtdiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clockctl::UseVirtualClock();
        Attach("");
    }
    void TearDown() override { portio::DetachAllPorts(); }
    void Attach(const std::string& serial) {
        portio::AttachPort(kBase, &kFtdiPort, MakeFtdiContext(serial, kBase));
    }
    std::string OpenError() {
        portio::ForgetPortFailures();
        std::string error;
        EXPECT_FALSE(portio::PortReady(kBase, &error));
        return error;
    }
    FtdiRecorder ftdi;
};

TEST_F(FtdiTest, OpenDrivesTheRestFirstThenSetsUpTheClockAndChecksTheEngine) {
    std::string error;
    ASSERT_TRUE(portio::PortReady(kBase, &error)) << error;
    // ADBUS at rest: STROBE (AD3) high, AUTOFEED (AD5) low, INIT (AD6) high, SELECT IN (AD7)
    // high; outputs AD0 (the clock) and the four control lines. ACBUS: the data byte 00.
    EXPECT_EQ(ftdi.Texts(), "new, interface A, open 0403:6014, reset, latency 1, bitmode 00 00, "
                            "bitmode 00 02, flush, write 80 C8 E9 82 00 FF 8A 97 8D 85 86 1D 00 "
                            "AA 87, read 2, usb descriptor");
    static_assert(adapter::FtdiPinsFor(adapter::Bus::ADBUS, wiring::Register::Control,
                                       wiring::kRestingControl) == 0xC8);
    portio::DetachAllPorts();
    EXPECT_TRUE(ftdi.Texts().ends_with("usb descriptor, close, free")) << ftdi.Texts();
}

TEST_F(FtdiTest, AFailedOpenSaysWhatToDoAndLetsGoOfWhatItOpened) {
    struct Case {
        const char* name;
        std::string serial;
        std::vector<int> products;
        const char* failCall;
        int code;
        std::string says;
        std::string calls;
    };
    const std::string opened = "new, interface A, open 0403:6014, ";
    const Case cases[] = {
        {"absent",
         "",
         {},
         nullptr,
         0,
         "No FTDI adapter found: no FT232H (USB 0403:6014) or FT2232H (0403:6010) is plugged in. "
         "Check the cable; lsusb lists the adapter as \"Future Technology Devices\".",
         opened + "open 0403:6010, free"},
        {"absent serial",
         "FT4711",
         {},
         nullptr,
         0,
         "No FTDI adapter found: no FT232H or FT2232H with serial number FT4711 is plugged in. "
         "Check the cable; lsusb lists the adapter as \"Future Technology Devices\".",
         "new, interface A, open 0403:6014 FT4711, open 0403:6010 FT4711, free"},
        {"an FT2232H", "", {0x6010}, nullptr, 0, "", opened + "open 0403:6010, reset"},
        {"not permitted",
         "",
         {0x6014},
         "open",
         -4,
         "Cannot open the FTDI adapter: not permitted (libftdi: the recorder's error). Install "
         "the udev rule 60-morvenix-ftdi.rules (the Debian package does), be in the group "
         "plugdev (log in again after joining it), then plug the adapter in again.",
         opened + "free"},
        {"busy",
         "",
         {0x6014},
         "open",
         -5,
         "Cannot claim the FTDI adapter: it is busy (libftdi: the recorder's error). Another "
         "program has it open, or the kernel's serial driver ftdi_sio holds it: close the other "
         "program, or unload the driver (sudo rmmod ftdi_sio).",
         opened + "free"},
        {"no MPSSE",
         "",
         {0x6014},
         "bitmode 00 02",
         -1,
         "Cannot set up the FTDI adapter for MPSSE: libftdi: the recorder's error. Unplug it "
         "and plug it in again.",
         opened + "reset, latency 1, bitmode 00 00, bitmode 00 02, close, free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtdiRecorder failing;
        failing.products = c.products;
        if (c.failCall) failing.FailAt(c.failCall, 0, c.code);
        Attach(c.serial);
        if (c.says.empty()) {
            std::string error;
            EXPECT_TRUE(portio::PortReady(kBase, &error)) << error;
            EXPECT_TRUE(failing.Texts().starts_with(c.calls)) << failing.Texts();
        } else {
            EXPECT_EQ(OpenError(), c.says);
            EXPECT_EQ(failing.Texts(), c.calls);
            outp(kBase, 0x7F); // skipped: the failure is kept
            EXPECT_EQ(failing.Calls().size(),
                      static_cast<size_t>(std::count(c.calls.begin(), c.calls.end(), ',') + 1));
        }
        portio::DetachAllPorts();
    }
}

TEST_F(FtdiTest, AnEngineThatDoesNotAnswerTheProbeIsRefused) {
    ftdi.answerProbe = false;
    EXPECT_EQ(OpenError(), "The FTDI adapter (FT232H) does not answer as an MPSSE engine. Unplug "
                           "it and plug it in again.");
    EXPECT_TRUE(ftdi.Texts().ends_with("read 2, close, free")) << ftdi.Texts().substr(0, 300);
}

TEST_F(FtdiTest, WritesWaitInTheQueueUntilARead) {
    outp(kBase, 0x81);
    outp(kBase + 2, 0x0A); // VCC on, P/V low
    ASSERT_EQ(ftdi.Calls().back(), "usb descriptor") << "sent before the read";
    ftdi.Clear();
    ftdi.adbus = 0x02; // ACK (AD1) high
    EXPECT_EQ(inp(kBase + 1), 0x7F);
    // One transfer: the data byte on ACBUS, the control lines on ADBUS, a wait of the
    // microsecond since the control write (the board is powered), the read and its flush.
    EXPECT_EQ(ftdi.Texts(), "write 82 81 FF 80 08 E9 8E 00 81 87, read 1");
    ftdi.adbus = 0xFD;
    EXPECT_EQ(inp(kBase + 1), 0x3F);
    EXPECT_EQ(inp(kBase + 0), 0xFF); // data and control are never read
}

TEST_F(FtdiTest, WaitsArePlayedInTheStreamWhileTheBoardIsPowered) {
    struct Case {
        const char* name;
        uint8_t first;        // the control value the wait is spent in
        uint64_t waitMicros;  // what the program lets pass
        uint64_t wantClocks;  // clock pulses before the next write, at least
        uint64_t slackClocks; // and at most this many more
    };
    const Case cases[] = {
        {"unpowered", wiring::kRestingControl, 10000, 0, 0},
        {"a programming pulse", 0x08, 10000, 10000, 2},
        {"the power-up", 0x0A, 100000, 100000, 2},
        {"a person answering", 0x0A, 30000000, 1000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outp(kBase + 2, c.first);
        clockctl::AdvanceMicros(c.waitMicros);
        outp(kBase + 2, 0x0E);
        inp(kBase + 1);
        const Scan scan = ScanStream(ftdi.Written());
        ASSERT_GE(scan.sets.size(), 2u);
        const uint64_t clocks = scan.clocksBefore.back();
        EXPECT_GE(clocks, c.wantClocks);
        EXPECT_LE(clocks, c.wantClocks + c.slackClocks);
        outp(kBase + 2, wiring::kRestingControl);
        inp(kBase + 1);
        ftdi.Clear();
    }
}

TEST_F(FtdiTest, AWaitOfAMillisecondSendsWhatWasQueued) {
    outp(kBase + 2, 0x0A);
    outp(kBase, 0x01);
    ftdi.Clear();
    clockctl::AdvanceMicros(1000);
    outp(kBase, 0x03);
    ASSERT_EQ(ftdi.Calls().size(), 1u);
    // The pulse the wait timed begins and ends inside one stream: a microsecond after the
    // control write the data write, then 1001 clocks.
    EXPECT_EQ(ftdi.Texts(), "write 80 08 E9 8E 00 82 01 FF 8F 7C 00 8E 00 82 03 FF");
}

// A failed transfer gives the adapter up; the board, powered, gets its power-down as a transfer
// of its own first (the adapter may be there still), and the message says whether it went.
// Nothing queued is sent, then or at close.
TEST_F(FtdiTest, AUsbErrorSendsThePowerDownOnItsOwnAndNothingMore) {
    struct Case {
        const char* name;
        int failures; // transfers that fail from the read's on
        const char* said;
        const char* sent; // tried after the failed transfer
    };
    const Case cases[] = {
        {"the power-down goes out", 1,
         "Its power-down (VPP off, VCC off 3 ms later) was sent to it on its own, and nothing "
         "more, so the operation",
         "flush, write 80 08 E9 8F 76 01 80 48 E9"},
        {"the power-down fails too", 2,
         "Its power-down could not be sent either: the board may still be powered, so switch "
         "the board's supply off or unplug the adapter. Nothing more was sent, so the operation",
         "flush, write 80 08 E9 8F 76 01 80 48 E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outp(kBase + 2, 0x0A);
        outp(kBase, 0x55); // queued with the read, never sent
        for (int i = 0; i < c.failures; i++)
            ftdi.FailAt("write", 0, -1); // each rule counts from the calls after the last one fired
        ftdi.Clear();
        inp(kBase + 1);
        std::string error;
        EXPECT_FALSE(portio::PortReady(kBase, &error));
        EXPECT_EQ(error, std::string("Lost the FTDI adapter (FT232H) in the middle of an "
                                     "operation: libftdi: the recorder's error. ") +
                             c.said + " is incomplete (a chip may be partly written or erased). "
                                      "Check the adapter and its cable, then start the program "
                                      "again.");
        std::vector<std::string> calls = ftdi.Calls();
        ASSERT_GE(calls.size(), 2u);
        std::string after;
        for (size_t i = 1; i < calls.size(); i++)
            after += (i > 1 ? ", " : "") + calls[i];
        EXPECT_EQ(after, c.sent);
        outp(kBase, 0x55);
        inp(kBase + 1);
        portio::DetachAllPorts();
        EXPECT_EQ(ftdi.Texts().substr(ftdi.Texts().rfind(c.sent) + strlen(c.sent)), ", close, free");
        ftdi.Clear();
        Attach("");
    }
}

// The end of a power-down is on the pins (a read answered after it) before the operation counts
// as over; the wait since the last read is not played again, it has passed at the pins.
TEST_F(FtdiTest, APowerDownIsOnThePinsBeforeTheOperationEnds) {
    outp(kBase + 2, 0x0A);
    inp(kBase + 1);
    ftdi.Clear();
    outp(kBase + 2, wiring::kRestingControl);
    EXPECT_EQ(ftdi.Texts(), "write 80 C8 E9 83 87, read 1");
    portio::DetachAllPorts();
    EXPECT_EQ(ftdi.Texts(), "write 80 C8 E9 83 87, read 1, close, free");
}

// The real library without the adapter's usbfs descriptor: no guard could reach the adapter,
// so it is refused, and nothing but the rest was ever sent.
TEST_F(FtdiTest, AnAdapterTheGuardCannotReachIsRefused) {
    ftdicalls.inProgram = false;
    EXPECT_EQ(OpenError(), "Cannot use the FTDI adapter (FT232H): its USB device file "
                           "(/dev/bus/usb/...) is not among the program's open files, so the "
                           "guard that powers the board down if the program is killed could not "
                           "reach it. Nothing was sent to the board. Unplug the adapter and plug "
                           "it in again; if that does not help, report it with the output of "
                           "lsusb -t.");
    outp(kBase + 2, 0x0A);
    EXPECT_TRUE(ftdi.Texts().ends_with("usb descriptor, close, free")) << ftdi.Texts();
}

} // namespace
