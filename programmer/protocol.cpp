// Power sequencing and the serial bit protocol of the programmer board, built only from the
// device-signal functions and Delay. No primitive waits on its own: the high and low times of
// SCLK are the spacing of the paced port accesses, three accesses per bit.
#include "programmer/protocol.h"

#include <iterator>

#include "device/device.h"
#include "device/globals.h"
#include "notice/message.h"
#include "notice/program.h"
#include "port/io.h"
#include "port/operation.h"
#include "port/power_rules.h"
#include "platform/progress.h"
#include "programmer/signal.h"

const char* const caption[10] = {
    "Read GAL",  "",          "Read PES",      "",          "Write GAL",
    "Erase GAL", "Erase All", "Burn Security", "Write PES", "",
};

int writeorerase;
int confirmedmode = -1;

int TurnOn(HWND, int mode) {
    if (mode >= kModeWriteGAL && mode <= kLastPowerMode) {
        // Every mode that raises VPP needs the user's confirmation of its pulse width, given
        // for this mode just before; without it nothing is driven.
        if (confirmedmode != mode) return 0;
        confirmedmode = -1;
        writeorerase = 1;
    } else {
        writeorerase = 0;
    }
    // A port that could not be opened is told once per command (and tried again now), not
    // once per power-down: start-up powers down twice and would tell it twice.
    PortFailureRearm();
    WaitCursor(1);
    // From here to the power-down's last access the waits are the operation's timing.
    BeginPortOperation();
    ShowProgress(caption[mode], 0, 0);
    SetVPP(0);
    SetPV(0);
    SetRow(63);
    SetSDIN(1);
    SetSCLK(1);
    SetSTB(1);
    SetVCC(1);
    // The device powers up with SCLK high and settles before its first clock edge.
    Delay(100);
    SetSCLK(0);
    SetVPP(writeorerase == 1);
    // VPP settles before the first programming pulse.
    Delay(20);
    return 1;
}

void TurnOff() {
    // Lets the last programming pulse's effects settle before the lines move; a board the
    // program has not powered (a start, rest) has none, and its lines go to rest at once.
    if (portio::AnyPortPowered()) Delay(100);
    SetPV(0);
    SetRow(63);
    SetSDIN(1);
    SetVPP(0);
    SetPV(1);
    Delay(powerrules::kVppOffBeforeVccOffMillis);
    SetVCC(0);
    EndPortOperation();
    WaitCursor(0);
    EndProgress();
}

void SendBit(int bit) {
    SetSDIN(bit);
    SetSCLK(1);
    SetSCLK(0);
}

int ReceiveBit() {
    // The device presents each bit before its clock: the first one right after the row is
    // selected, the next after each falling edge. Sampling before the pulse reads the first
    // bit without a clock and still gives the pulse after the last wanted bit.
    const int bit = GetSDOUT();
    SetSCLK(1);
    SetSCLK(0);
    return bit;
}

void SendBits(int n, int bit) {
    for (int i = 0; i < n; i++)
        SendBit(bit);
}

void DiscardBits(int n) {
    for (int i = 0; i < n; i++)
        ReceiveBit();
}

void SendAddress(int n, int row) {
    const GALINFO& info = galinfo[gal];
    auto bit = [&](int i) { return info.msbfirst ? (row >> (n - 1 - i)) & 1 : (row >> i) & 1; };
    // A chip that takes the last bit from SDIN with the strobe that follows gets it unclocked;
    // the others have every bit clocked and SDIN low after them.
    const int clocked = info.sdinlast ? n - 1 : n;
    for (int i = 0; i < clocked; i++)
        SendBit(bit(i));
    SetSDIN(info.sdinlast ? bit(n - 1) : 0);
}

void Strobe(int msec) {
    SetSTB(0);
    Delay(msec);
    SetSTB(1);
}

// A programming pulse of progtime ms on whatever has been shifted in and addressed.
void ProgramPulse() {
    SetPV(1);
    Strobe(progtime);
    SetPV(0);
}

namespace {

void LoadRowOnLines(int row) {
    SetRow(row);
    // The 16V8/20V8 family loads a row for reading during a 2 ms STB pulse.
    Strobe(2);
}

void LoadRowSerially(int row) {
    SetRow(0);
    SendAddress(6, row);
    // The 22V10 family needs no more than the width of two paced writes.
    SetSTB(0);
    SetSTB(1);
    SetSDIN(0);
}

// How a row is loaded for reading, by the device table's family column (how the family's rows
// are addressed); no type, no row.
constexpr void (*kLoadRow[])(int row) = {nullptr, LoadRowOnLines, LoadRowSerially};
static_assert(kFamily16V8 == 1 && kFamily22V10 == 2);

} // namespace

void StrobeRow(int row) {
    if (gal < 0 || gal >= static_cast<int>(std::size(galinfo))) return;
    if (auto load = kLoadRow[galinfo[gal].family]) load(row);
}
