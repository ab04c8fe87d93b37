// The parallel-port signal layer: every programmer line is one bit of the data or control
// register, changed in a shadow copy and written as a whole byte, since the registers are
// never read back. Every access is paced by the PC timer so that two accesses are at least
// one timer count apart; that spacing alone sets the width of the serial clock pulses. Which
// bit is which line, and which lines the port inverts, comes from the board's wiring table.
#include "programmer/signal.h"

#include <algorithm>
#include <string>

#include "notice/message.h"
#include "notice/program.h"
#include "platform/progress.h"
#include "port/clock.h"
#include "port/io.h"
#include "port/wiring.h"

uint8_t port = 0x00;
// The board at rest (0x06: STB high, VPP off, VCC off, P/V high), so that the first write of
// the start-up power-down never switches VPP on while VCC is off. Bits 4 to 7 stay 0: no port
// interrupt, data lines as outputs.
uint8_t control = wiring::kRestingControl;
int16_t lpt;
int lptport[3];
int portfailed;

namespace {

// The base whose port failed since the last power-up; its accesses are skipped, so the
// user hears of a failure once and not once per access.
int failedbase;

// The port an operation drives, looked up at its first access and held until the next
// power-up: which base the selected port is, whether its device opens, and a failure told.
// It stands while the selection is the same and the port side has closed, lost or stopped no
// port since (portio::PortChanges): a port lost in an access is looked up again at once, and
// told.
struct HeldPort {
    bool held = false;
    int16_t lpt = -1;
    int selected = 0;     // lptport[lpt] when looked up
    int base = 0;         // 0: the accesses are skipped
    uint32_t changes = 0; // the port side's count then
};
HeldPort held;

// Looks the selected port up: its base, or 0 when the access is to be skipped: no such port,
// or its device cannot be opened or has been lost (told once, then skipped until the next
// power-up).
int LookUpBase() {
    const int base = lptport[lpt];
    if (base == failedbase) {
        portfailed = 1;
        return 0;
    }
    std::string error;
    if (portio::PortReady(static_cast<uint16_t>(base < 0 || base > 0xFFFF ? 0xFFFF : base), &error))
        return base;
    failedbase = base;
    portfailed = 1;
    Message(mainwindow, "LPT%d: %s", nullptr, MB_ICONEXCLAMATION | MB_OK, lpt + 1, error.c_str());
    return 0;
}

int SelectedBase() {
    if (lpt < 0 || lpt > 2 || lptport[lpt] == 0) return 0;
    // Cancelled by the person: the board is down, and the operation drives nothing more.
    if (OperationCancelled()) {
        portfailed = 1;
        return 0;
    }
    if (held.held && held.lpt == lpt && held.selected == lptport[lpt] &&
        held.changes == portio::PortChanges()) {
        if (held.base == 0) portfailed = 1;
        return held.base;
    }
    const int base = LookUpBase();
    held = {true, lpt, lptport[lpt], base, portio::PortChanges()};
    return base;
}

// A port lost in the very access just made is told at once, and not only at the next access:
// the access that fails may be the last of the operation.
void WriteRegister(wiring::Register reg, uint8_t value) {
    const int base = SelectedBase();
    if (base == 0) return;
    output(base + static_cast<int>(reg), value);
    SelectedBase();
}

uint8_t ReadRegister(wiring::Register reg) {
    const int base = SelectedBase();
    if (base == 0) return 0xFF;
    const uint8_t value = input(base + static_cast<int>(reg));
    return SelectedBase() != 0 ? value : 0xFF;
}

// Sets the connector level of a one-bit line in the shadow of its register and writes the
// whole byte, also when the bit had that level already.
void SetLine(wiring::Line line, int high) {
    const wiring::Pin& pin = wiring::PinOf(line);
    uint8_t& shadow = pin.reg == wiring::Register::Data ? port : control;
    shadow = wiring::WithHigh(shadow, line, high != 0);
    WriteRegister(pin.reg, shadow);
}

// Reads of the timer alternate between the low and the high byte of its count, so last1 and
// last2 hold one of each and the wait ends at the next change of the count, whichever byte
// shows it first.
void Pace() {
    const int last1 = inp(kTimerChannel0);
    const int last2 = inp(kTimerChannel0);
    for (;;) {
        if (inp(kTimerChannel0) != last1) return;
        if (inp(kTimerChannel0) != last2) return;
    }
}

} // namespace

void output(int port, uint8_t value) {
    Pace();
    outp(static_cast<uint16_t>(port), value);
}

uint8_t input(int port) {
    Pace();
    return static_cast<uint8_t>(inp(static_cast<uint16_t>(port)));
}

void Delay(int msec) {
    // Once the selected port has failed nothing is driven any more, so no pulse or settling
    // time is left to wait for: the rest of the operation runs through at once. Another port
    // chosen since keeps every wait.
    if (portfailed && lpt >= 0 && lpt <= 2 && lptport[lpt] != 0 && lptport[lpt] == failedbase)
        return;
    if (OperationCancelled()) return;
    // Elapsed time is taken from a microsecond count: on the millisecond count a wait that
    // starts late in a millisecond would lose most of its first one, and a 1 ms pulse would
    // shrink to almost nothing. Differences are taken modulo 2^32, so the wrap of the count
    // does not end a wait early; a very long wait is measured in pieces well inside it. The
    // one microsecond more covers the part of a microsecond the first reading had already run.
    // The wait sleeps while more than kSpinMicros remain and reads the clock for the rest: a
    // sleep wakes late by the system's latency, the spin ends on the microsecond, so no pulse
    // is short and none is stretched by more than the latency beyond kSpinMicros.
    constexpr uint64_t kPiece = 1000000000u; // microseconds
    uint64_t remaining = msec > 0 ? static_cast<uint64_t>(msec) * 1000u + 1 : 0;
    // The guard's watchdog allows VPP this long without an access.
    portio::AnnounceWait(remaining);
    uint32_t start = timeGetMicros();
    for (;;) {
        const uint32_t elapsed = timeGetMicros() - start;
        const uint64_t piece = remaining < kPiece ? remaining : kPiece;
        if (elapsed < piece) {
            const uint64_t left = piece - elapsed;
            // Slept in parts, so that a window shows progress inside a long pulse.
            constexpr uint64_t kSleepPart = 50000;
            if (left > kSpinMicros)
                SleepMicros(static_cast<uint32_t>(std::min(left - kSpinMicros, kSleepPart)));
            // The window takes a Cancel inside the sleep: the wait ends there.
            if (OperationCancelled()) return;
            continue;
        }
        remaining -= piece;
        if (remaining == 0) return;
        start += static_cast<uint32_t>(piece);
    }
}

// The printer-port lines, by the names of the port's signals; `on` is the connector level.
void SetSTROBE(int on) {
    SetLine(wiring::STB, on);
}
void SetFEED(int on) {
    SetLine(wiring::VPP, on);
}
void SetINIT(int on) {
    SetLine(wiring::VCC, on);
}
void SetSEL(int on) {
    SetLine(wiring::PV, on);
}

void SetRow(int row) {
    port = wiring::WithRow(port, row);
    WriteRegister(wiring::PinOf(wiring::ROW).reg, port);
}

int GetACK() {
    return wiring::High(ReadRegister(wiring::PinOf(wiring::SDOUT).reg), wiring::SDOUT) ? 1 : 0;
}

// The device lines; `on` is the device's view. VCC is switched on by INIT low: the only
// active-low device line.
void SetVCC(int on) {
    SetINIT(wiring::LevelFor(wiring::VCC, on != 0));
}
void SetVPP(int on) {
    SetFEED(wiring::LevelFor(wiring::VPP, on != 0));
}
void SetSTB(int on) {
    SetSTROBE(wiring::LevelFor(wiring::STB, on != 0));
}
void SetPV(int on) {
    SetSEL(wiring::LevelFor(wiring::PV, on != 0));
}
void SetSDIN(int on) {
    SetLine(wiring::SDIN, wiring::LevelFor(wiring::SDIN, on != 0));
}
void SetSCLK(int on) {
    SetLine(wiring::SCLK, wiring::LevelFor(wiring::SCLK, on != 0));
}

int GetSDOUT() {
    return GetACK();
}

void PortFailureRearm() {
    held.held = false;
    failedbase = 0;
    portfailed = 0;
    portio::ForgetPortFailures();
}
