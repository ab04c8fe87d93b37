// Programming and reading the whole fuse array: the logic rows, the user signature row and
// the configuration row, each as one row of the device's shift register. A GAL16V8 or GAL20V8
// shifts its configuration bits in an order that its signature identifier names, so both
// directions choose the order from pes[2]; an identifier that names no order moves no
// configuration bit at all rather than guessing one.
#include "ops/fusearray.h"

#include "device/device.h"
#include "device/globals.h"
#include "platform/progress.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"

namespace {

constexpr int kUesBits = 64;
constexpr int kUesFillBits = 68; // 132-bit UES row of the 22V10 family, 64 of them UES
constexpr int kAtf22V10CExtraRow = 59;

// The configuration order of a 16V8/20V8-family type, or null when the signature names none.
const int16_t* ConfigOrder16V8() {
    if (gal == ATF16V8B) return cfg16V8AB;
    switch (pes[2]) {
    case 0x00:
        return cfg16V8;
    case 0x1A:
        return cfg16V8AB;
    case 0x20:
        return cfg20V8;
    case 0x3A:
        return cfg20V8AB;
    default:
        return nullptr;
    }
}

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
    for (int i = 0; i < kUesBits; i++)
        SendBit(fuses[info.uesfuse + i]);
    Strobe(progtime);
    SetRow(info.cfgrow);
    // An unknown identifier still gets its configuration pulse, with nothing shifted.
    if (const int16_t* order = ConfigOrder16V8()) {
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
    if (gal == GAL22V10) {
        for (int i = 0; i < kUesBits; i++)
            SendBit(fuses[info.uesfuse + i]);
        SendBits(kUesFillBits, 0);
    } else {
        SendBits(kUesFillBits, 1);
        for (int i = 0; i < kUesBits; i++)
            SendBit(fuses[info.uesfuse + i]);
    }
    SendAddress(6, info.uesrow);
    ProgramPulse();
    // The configuration row goes on the parallel row lines; no serial address follows.
    SetRow(info.cfgrow);
    if (gal == ATF22V10C) {
        // The ATF22V10C takes its last configuration bit from SDIN during the pulse, unclocked.
        for (int i = 0; i < info.cfgbits - 1; i++)
            SendBit(fuses[info.cfg[i]]);
        SetSDIN(fuses[info.cfg[info.cfgbits - 1]]);
        ProgramPulse();
        SetRow(0);
        SendAddress(6, kAtf22V10CExtraRow);
        ProgramPulse();
    } else {
        for (int i = 0; i < info.cfgbits; i++)
            SendBit(fuses[info.cfg[i]]);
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
    for (int i = 0; i < kUesBits; i++)
        fuses[info.uesfuse + i] = static_cast<char>(ReceiveBit());
    StrobeRow(info.cfgrow);
    // With no order for the identifier nothing is clocked and the map keeps what it had.
    if (const int16_t* order = ConfigOrder16V8()) {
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
    // The GAL22V10's fill bits come after its UES and are never clocked out.
    if (gal != GAL22V10) DiscardBits(kUesFillBits);
    for (int i = 0; i < kUesBits; i++)
        fuses[info.uesfuse + i] = static_cast<char>(ReceiveBit());
    Delay(1);
    // The configuration row is selected on the row lines, not through StrobeRow; all its bits
    // are clocked out, the ATF22V10C's unclocked last bit included.
    SetRow(info.cfgrow);
    Strobe(1);
    for (int i = 0; i < info.cfgbits; i++)
        fuses[info.cfg[i]] = static_cast<char>(ReceiveBit());
}

} // namespace

void WriteGAL(HWND wnd, const char* fuses) {
    if (!TurnOn(wnd, kModeWriteGAL)) return;
    const GALINFO& info = galinfo[gal];
    if (Is16V8Family(gal)) {
        Write16V8(info, fuses);
    } else if (Is22V10Family(gal)) {
        Write22V10(info, fuses);
    }
    TurnOff();
}

void ReadGAL(HWND wnd, char* fuses) {
    TurnOn(wnd, kModeReadGAL); // reading never asks, so there is nothing to cancel
    const GALINFO& info = galinfo[gal];
    if (Is16V8Family(gal)) {
        Read16V8(info, fuses);
    } else if (Is22V10Family(gal)) {
        Read22V10(info, fuses);
    }
    TurnOff();
}
