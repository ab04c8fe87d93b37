// Erasing the array, erasing everything including the signature, and the security fuse:
// each one long pulse on a row the device reserves for it. Erase raises P/V before putting
// the row on the lines, erase-all puts the row there first; the two orders differ on purpose
// and are kept exactly.
#include "ops/erase.h"

#include "device/device.h"
#include "device/globals.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"

namespace {

constexpr int kSecurityRow = 61; // the same on every type, not a row of the device table

bool KnownType(int type) {
    return Is16V8Family(type) || Is22V10Family(type);
}

// SDIN stays high through an erase pulse: power-up leaves it high and the 16V8/20V8 family's
// extra bit is a 1. The 22V10 family takes its erase rows on the parallel row lines.
void ErasePulse(int type) {
    if (Is16V8Family(type)) SendBit(1);
    Strobe(erasetime);
    SetPV(0);
}

} // namespace

void EraseGAL(HWND wnd, int gal) {
    if (!TurnOn(wnd, kModeEraseGAL)) return;
    if (KnownType(gal)) {
        SetPV(1);
        SetRow(galinfo[gal].eraserow);
        ErasePulse(gal);
    }
    TurnOff();
}

void EraseWholeGAL(HWND wnd, int gal) {
    if (!TurnOn(wnd, kModeEraseAll)) return;
    if (KnownType(gal)) {
        SetRow(galinfo[gal].eraseallrow);
        SetPV(1);
        ErasePulse(gal);
    }
    TurnOff();
}

void BurnSecurity(HWND wnd, int gal) {
    if (!TurnOn(wnd, kModeBurnSecurity)) return;
    if (Is16V8Family(gal)) {
        SetPV(1);
        SetRow(kSecurityRow);
        SendBit(1);
        Strobe(progtime);
        SetPV(0);
    } else if (Is22V10Family(gal)) {
        SetRow(0);
        SendBits(galinfo[gal].bits, 0); // a whole row of 0 bits in front of the address
        SendAddress(6, kSecurityRow);
        // The ATF22V10C leaves the address's last bit (a 1) on SDIN; the pulse wants it low.
        SetSDIN(0);
        ProgramPulse();
    }
    TurnOff();
}
