// Reading and writing the electronic signature, and the signature check that every device
// command runs first: it identifies the device in the socket and reconciles it with the type
// the user selected. Signature bits travel least significant first within each byte; the
// 22V10 family takes its signature row serially like any other row, the 16V8/20V8 family on
// the parallel row lines.
#include "ops/signature.h"

#include <cstring>
#include <initializer_list>

#include "device/device.h"
#include "device/globals.h"
#include "notice/message.h"
#include "notice/program.h"
#include "notice/question.h"
#include "ops/family.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"

namespace {

// The ATF types carry ASCII text instead of an identifier byte, read from the highest byte
// down; `text` lists the characters for pes[top], pes[top - 1], ... pes[2].
bool SignatureText(const char* text, int top) {
    for (int k = top; k >= 2; k--, text++) {
        if (pes[k] != static_cast<unsigned char>(*text)) return false;
    }
    return true;
}

GALTYPE IdentifyDevice() {
    if (SignatureText("F22V10", 7)) return pes[1] == 'B' ? ATF22V10B : ATF22V10C;
    if (SignatureText("F16V8", 6)) return ATF16V8B;
    // 0x00 and 0xFF are what a data-out line stuck low or high reads: no identifier at all.
    if (pes[2] == 0x00 || pes[2] == 0xFF) return UNKNOWN;
    for (int t = 6; t >= 1; t--) {
        if (galinfo[t].id0 == pes[2] || galinfo[t].id1 == pes[2]) return galinfo[t].type;
    }
    return UNKNOWN;
}

// The three ways a row address reaches a chip: the 16V8/20V8 family's row lines, the 22V10
// family's serial address, and the ATF22V10C's serial address in its own bit order.
int Addressing(int type) {
    if (galinfo[type].family == kFamily16V8) return 0;
    return galinfo[type].msbfirst ? 2 : 1;
}

// Every byte 00 or every byte FF: what the status input gives when no chip drives SDOUT (it
// floats high) or a chip turned round holds it low.
bool Silent(const unsigned char* bytes) {
    for (int k = 1; k < galinfo[gal].pesbytes; k++)
        if (bytes[k] != bytes[0]) return false;
    return bytes[0] == 0x00 || bytes[0] == 0xFF;
}

// A chip of another family than the selected type reads no signature through that type's
// addressing (a 22V10 keeps its signature row off the row lines, a 16V8 gives its array row
// 0 for a serial address), so the type it names is looked for through the other addressings,
// reading only. The signature of the type found stays in pes; with none found, pes holds the
// selected type's read again. `silent` tells whether every read was all 00 or all FF.
GALTYPE IdentifyThroughOtherAddressing(HWND wnd, bool* silent) {
    const GALTYPE selected = gal;
    unsigned char first[sizeof pes];
    std::memcpy(first, pes, sizeof pes);
    GALTYPE found = UNKNOWN;
    for (const GALTYPE way : {GAL16V8, GAL22V10, ATF22V10C}) {
        if (Addressing(way) == Addressing(selected)) continue;
        gal = way;
        ReadPES(wnd, pes);
        *silent = *silent && Silent(pes);
        const GALTYPE type = portfailed ? UNKNOWN : IdentifyDevice();
        // Only a type read through its own addressing: another family's row could look like a
        // signature by chance.
        if (type != UNKNOWN && Addressing(type) == Addressing(way)) {
            found = type;
            break;
        }
    }
    gal = selected;
    if (found == UNKNOWN) std::memcpy(pes, first, sizeof pes);
    return found;
}

void SendByte(unsigned char byte) {
    for (int mask = 1; mask < 256; mask <<= 1)
        SendBit((byte & mask) ? 1 : 0);
}

} // namespace

void GetPES(unsigned char* buffer) {
    const GALINFO& info = galinfo[gal];
    StrobeRow(info.pesrow);
    for (int k = 0; k < info.pesbytes; k++) {
        buffer[k] = 0;
        for (int mask = 1; mask < 256; mask <<= 1) {
            if (ReceiveBit()) buffer[k] |= static_cast<unsigned char>(mask);
        }
    }
}

void ReadPES(HWND wnd, unsigned char* buffer) {
    TurnOn(wnd, kModeReadPES); // reading never asks, so there is nothing to cancel
    GetPES(buffer);
    TurnOff();
}

void WritePES(HWND wnd, const unsigned char* buffer) {
    if (!TurnOn(wnd, kModeWritePES)) return;
    if (const FamilyOps* family = FamilyOpsOf(gal)) family->writepes(galinfo[gal], buffer);
    TurnOff();
}

void WritePES16V8(const GALINFO& info, const unsigned char* buffer) {
    SetPV(1);
    SetRow(info.pesrow);
    for (int k = 0; k < 8; k++)
        SendByte(buffer[k]);
    Strobe(progtime);
    SetPV(0);
}

void WritePES22V10(const GALINFO& info, const unsigned char* buffer) {
    SetRow(0);
    for (int k = 0; k < info.pesbytes; k++)
        SendByte(buffer[k]);
    // The signature row is as wide as an array row; the bits behind the signature are 0.
    if (8 * info.pesbytes < info.bits) SendBits(info.bits - 8 * info.pesbytes, 0);
    SendAddress(6, info.pesrow);
    SetSDIN(0);
    ProgramPulse();
}

GALTYPE signaturetype = UNKNOWN;
int nochip;

int TestProperGAL(HWND wnd) {
    nochip = 0;
    ReadPES(wnd, pes);
    // A port that could not be opened has been told already; the bytes are not the device's,
    // and going on would show them as a signature and the command's result as a success.
    if (portfailed) return 0;
    GALTYPE type = IdentifyDevice();
    // With no type selected only one addressing has been read: that says nothing of the others.
    bool silent = gal != UNKNOWN && Silent(pes);
    if (type == UNKNOWN && gal != UNKNOWN) type = IdentifyThroughOtherAddressing(wnd, &silent);
    if (portfailed) return 0;
    signaturetype = type;
    // Nothing answers under any addressing: there is no chip to program, so the command stops
    // here whatever the user would answer to an unknown signature, before VPP is raised.
    if (type == UNKNOWN && silent) {
        nochip = 1;
        return 0;
    }
    if (type == UNKNOWN) {
        if (Ask(wnd, Question::UnknownSignature) != IDYES) return 0;
    } else if (type != gal) {
        const int answer = Ask(wnd, Question::ChangeType, galinfo[type].name);
        // Anything but Yes or No (Cancel, or a box that could not be shown) stops the command.
        if (answer != IDYES && answer != IDNO) return 0;
        // A chip found only through another family's addressing cannot be worked on with the
        // selected type's: keeping that type would drive rows the chip does not have.
        if (answer == IDNO && Addressing(type) != Addressing(gal)) return 0;
        if (answer == IDYES) gal = type;
    }
    ParsePES();
    return 1;
}
