// Programming and reading the whole fuse array: the logic rows, the user signature row and
// the configuration row, each as one row of the device's shift register. A GAL16V8 or GAL20V8
// shifts its configuration bits in an order that its signature identifier names, so both
// directions choose the order from pes[2]; an identifier that names no order moves no
// configuration bit at all rather than guessing one. Where each type differs (the order, the
// UES row's fill, the ATF22V10C's unclocked last bit and closing pulse) is the device table's.
#include "ops/fusearray.h"

#include "device/device.h"
#include "device/globals.h"
#include "ops/family.h"
#include "platform/progress.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"

namespace {

int UesBits(const GALINFO& info) {
    return 8 * info.uesbytes;
}
// The UES row is an array row wide; what the UES leaves of it is filled.
int UesFillBits(const GALINFO& info) {
    return info.bits - UesBits(info);
}

// The configuration order of a 16V8/20V8-family type: its one order, or the one its signature
// identifier names among the types whose signature chooses (any of them, not only the selected
// type's), or null when the identifier names none.
const int16_t* ConfigOrder16V8(const GALINFO& info) {
    if (!info.cfg0) return info.cfg;
    for (const GALINFO& t : galinfo) {
        if (!t.cfg0) continue;
        if (pes[2] == t.id0) return t.cfg0;
        if (pes[2] == t.id1) return t.cfg;
    }
    return nullptr;
}

} // namespace

void Write16V8(const GALINFO& info, const char* fuses) {
    SetPV(1);
    for (int r = 0; r < info.rows; r++) {
        ShowProgress(caption[kModeWriteGAL], r + 1, info.rows);
        SetRow(r);
        for (int b = 0; b < info.bits; b++)
            SendBit(fuses[r + b * info.rows]);
        Strobe(progtime);
    }
    SetRow(info.uesrow);
    for (int i = 0; i < UesBits(info); i++)
        SendBit(fuses[info.uesfuse + i]);
    Strobe(progtime);
    SetRow(info.cfgrow);
    // An unknown identifier still gets its configuration pulse, with nothing shifted.
    if (const int16_t* order = ConfigOrder16V8(info)) {
        for (int i = 0; i < info.cfgbits; i++)
            SendBit(fuses[order[i]]);
    }
    Strobe(progtime);
    SetPV(0);
}

void Write22V10(const GALINFO& info, const char* fuses) {
    SetRow(0);
    for (int r = 0; r < info.rows; r++) {
        ShowProgress(caption[kModeWriteGAL], r + 1, info.rows);
        for (int b = 0; b < info.bits; b++)
            SendBit(fuses[r + b * info.rows]);
        SendAddress(6, r);
        ProgramPulse();
    }
    // The ATF types want the fill bits in front of the UES, the GAL22V10 behind it.
    if (info.fillfirst) SendBits(UesFillBits(info), info.fill);
    for (int i = 0; i < UesBits(info); i++)
        SendBit(fuses[info.uesfuse + i]);
    if (!info.fillfirst) SendBits(UesFillBits(info), info.fill);
    SendAddress(6, info.uesrow);
    ProgramPulse();
    // The configuration row goes on the parallel row lines; no serial address follows. A chip
    // that takes its last bit from SDIN during the pulse gets that bit unclocked.
    SetRow(info.cfgrow);
    const int clocked = info.sdinlast ? info.cfgbits - 1 : info.cfgbits;
    for (int i = 0; i < clocked; i++)
        SendBit(fuses[info.cfg[i]]);
    if (info.sdinlast) SetSDIN(fuses[info.cfg[info.cfgbits - 1]]);
    ProgramPulse();
    if (info.extrarow >= 0) {
        SetRow(0);
        SendAddress(6, info.extrarow);
        ProgramPulse();
    }
}

void Read16V8(const GALINFO& info, char* fuses) {
    for (int r = 0; r < info.rows; r++) {
        ShowProgress(caption[kModeReadGAL], r + 1, info.rows);
        StrobeRow(r);
        for (int b = 0; b < info.bits; b++)
            fuses[r + b * info.rows] = static_cast<char>(ReceiveBit());
    }
    StrobeRow(info.uesrow);
    for (int i = 0; i < UesBits(info); i++)
        fuses[info.uesfuse + i] = static_cast<char>(ReceiveBit());
    StrobeRow(info.cfgrow);
    // With no order for the identifier nothing is clocked and the map keeps what it had.
    if (const int16_t* order = ConfigOrder16V8(info)) {
        for (int i = 0; i < info.cfgbits; i++)
            fuses[order[i]] = static_cast<char>(ReceiveBit());
    }
}

void Read22V10(const GALINFO& info, char* fuses) {
    // The 1 ms pauses give the device time to settle between row selections.
    for (int r = 0; r < info.rows; r++) {
        ShowProgress(caption[kModeReadGAL], r + 1, info.rows);
        StrobeRow(r);
        for (int b = 0; b < info.bits; b++)
            fuses[r + b * info.rows] = static_cast<char>(ReceiveBit());
        Delay(1);
    }
    StrobeRow(info.uesrow);
    // Fill bits behind the UES (the GAL22V10's) are never clocked out.
    if (info.fillfirst) DiscardBits(UesFillBits(info));
    for (int i = 0; i < UesBits(info); i++)
        fuses[info.uesfuse + i] = static_cast<char>(ReceiveBit());
    Delay(1);
    // The configuration row is selected on the row lines, not through StrobeRow; all its bits
    // are clocked out, the ATF22V10C's unclocked last bit included.
    SetRow(info.cfgrow);
    Strobe(1);
    for (int i = 0; i < info.cfgbits; i++)
        fuses[info.cfg[i]] = static_cast<char>(ReceiveBit());
}

void WriteGAL(HWND wnd, const char* fuses) {
    if (!TurnOn(wnd, kModeWriteGAL)) return;
    if (const FamilyOps* family = FamilyOpsOf(gal)) family->writearray(galinfo[gal], fuses);
    TurnOff();
}

void ReadGAL(HWND wnd, char* fuses) {
    TurnOn(wnd, kModeReadGAL); // reading never asks, so there is nothing to cancel
    if (const FamilyOps* family = FamilyOpsOf(gal)) family->readarray(galinfo[gal], fuses);
    TurnOff();
}
