// Erasing the array, erasing everything including the signature, and the security fuse:
// each one long pulse on a row the device reserves for it. Erase raises P/V before putting
// the row on the lines, erase-all puts the row there first; the two orders differ on purpose
// and are kept exactly.
#include "ops/erase.h"

#include "device/device.h"
#include "device/globals.h"
#include "ops/family.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"

namespace {

constexpr int kSecurityRow = 61; // the same on every type, not a row of the device table

// SDIN stays high through an erase pulse: power-up leaves it high and the family's extra bit,
// where it takes one, is a 1.
void ErasePulse(const FamilyOps& family) {
    if (family.erasebit) SendBit(1);
    Strobe(erasetime);
    SetPV(0);
}

} // namespace

void BurnSecurity16V8(const GALINFO&) {
    SetPV(1);
    SetRow(kSecurityRow);
    SendBit(1);
    Strobe(progtime);
    SetPV(0);
}

void BurnSecurity22V10(const GALINFO& info) {
    SetRow(0);
    SendBits(info.bits, 0); // a whole row of 0 bits in front of the address
    SendAddress(6, kSecurityRow);
    // The ATF22V10C leaves the address's last bit (a 1) on SDIN; the pulse wants it low.
    SetSDIN(0);
    ProgramPulse();
}

void EraseGAL(HWND wnd, int gal) {
    if (!TurnOn(wnd, kModeEraseGAL)) return;
    if (const FamilyOps* family = FamilyOpsOf(gal)) {
        SetPV(1);
        SetRow(galinfo[gal].eraserow);
        ErasePulse(*family);
    }
    TurnOff();
}

void EraseWholeGAL(HWND wnd, int gal) {
    if (!TurnOn(wnd, kModeEraseAll)) return;
    if (const FamilyOps* family = FamilyOpsOf(gal)) {
        SetRow(galinfo[gal].eraseallrow);
        SetPV(1);
        ErasePulse(*family);
    }
    TurnOff();
}

void BurnSecurity(HWND wnd, int gal) {
    if (!TurnOn(wnd, kModeBurnSecurity)) return;
    if (const FamilyOps* family = FamilyOpsOf(gal)) family->burnsecurity(galinfo[gal]);
    TurnOff();
}
