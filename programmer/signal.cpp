// The parallel-port signal layer: every programmer line is one bit of the data or control
// register, changed in a shadow copy and written as a whole byte, since the registers are
// never read back. Every access is paced by the PC timer so that two accesses are at least
// one timer count apart; that spacing alone sets the width of the serial clock pulses.
#include "programmer/signal.h"

#include <string>

#include "device/globals.h"
#include "device/message.h"
#include "platform/clock.h"
#include "platform/io.h"

uint8_t port = 0x00;
// All four control lines high at the connector: STROBE, AUTOFEED and SELECT IN are inverted
// by the port, INIT is not. Bits 4 to 7 stay 0: no port interrupt, data lines as outputs.
uint8_t control = 0x04;
int16_t lpt;
int lptport[3];
int portfailed;

namespace {

constexpr int kTimer = 0x40;

// The base whose port failed since the last power-up; its accesses are skipped, so the
// user hears of a failure once and not once per access.
int failedbase;

// The base of the selected port, or 0 when the access is to be skipped: no such port, or
// its device cannot be opened or has been lost (told once, then skipped until the next
// power-up).
int SelectedBase() {
    if (lpt < 0 || lpt > 2 || lptport[lpt] == 0) return 0;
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

// A port lost in the very access just made is told at once, and not only at the next access:
// the access that fails may be the last of the operation.
void WriteRegister(int offset, uint8_t value) {
    const int base = SelectedBase();
    if (base == 0) return;
    output(base + offset, value);
    SelectedBase();
}

uint8_t ReadRegister(int offset) {
    const int base = SelectedBase();
    if (base == 0) return 0xFF;
    const uint8_t value = input(base + offset);
    return SelectedBase() != 0 ? value : 0xFF;
}

// Reads of the timer alternate between the low and the high byte of its count, so last1 and
// last2 hold one of each and the wait ends at the next change of the count, whichever byte
// shows it first.
void Pace() {
    const int last1 = inp(kTimer);
    const int last2 = inp(kTimer);
    for (;;) {
        if (inp(kTimer) != last1) return;
        if (inp(kTimer) != last2) return;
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
    // Elapsed time is taken from a microsecond count: on the millisecond count a wait that
    // starts late in a millisecond would lose most of its first one, and a 1 ms pulse would
    // shrink to almost nothing. Differences are taken modulo 2^32, so the wrap of the count
    // does not end a wait early; a very long wait is measured in pieces well inside it. The
    // one microsecond more covers the part of a microsecond the first reading had already run.
    constexpr uint64_t kPiece = 1000000000u; // microseconds
    uint64_t remaining = msec > 0 ? static_cast<uint64_t>(msec) * 1000u + 1 : 0;
    uint32_t start = timeGetMicros();
    for (;;) {
        const uint32_t elapsed = timeGetMicros() - start;
        const uint64_t piece = remaining < kPiece ? remaining : kPiece;
        if (elapsed < piece) continue;
        remaining -= piece;
        if (remaining == 0) return;
        start += static_cast<uint32_t>(piece);
    }
}

void SetSTROBE(int on) {
    control = on ? control & 0xFE : control | 0x01;
    WriteRegister(2, control);
}

void SetFEED(int on) {
    control = on ? control & 0xFD : control | 0x02;
    WriteRegister(2, control);
}

void SetINIT(int on) {
    control = on ? control | 0x04 : control & 0xFB;
    WriteRegister(2, control);
}

void SetSEL(int on) {
    control = on ? control & 0xF7 : control | 0x08;
    WriteRegister(2, control);
}

void SetRow(int row) {
    port = static_cast<uint8_t>((port & 0x81) | ((row << 1) & 0x7E));
    WriteRegister(0, port);
}

int GetACK() {
    return (ReadRegister(1) & 0x40) ? 1 : 0;
}

// VCC is switched on by INIT low: the only active-low device signal.
void SetVCC(int on) {
    SetINIT(on ? 0 : 1);
}
void SetVPP(int on) {
    SetFEED(on ? 1 : 0);
}
void SetSTB(int on) {
    SetSTROBE(on);
}
void SetPV(int on) {
    SetSEL(on);
}

void SetSDIN(int on) {
    port = on ? port | 0x01 : port & 0xFE;
    WriteRegister(0, port);
}

void SetSCLK(int on) {
    port = on ? port | 0x80 : port & 0x7F;
    WriteRegister(0, port);
}

int GetSDOUT() {
    return GetACK();
}

void PortFailureRearm() {
    failedbase = 0;
    portfailed = 0;
    portio::ForgetPortFailures();
}
