// Reading and writing the electronic signature, and the signature check that every device
// command runs first: it identifies the device in the socket and reconciles it with the type
// the user selected. Signature bits travel least significant first within each byte; the
// 22V10 family takes its signature row serially like any other row, the 16V8/20V8 family on
// the parallel row lines.
#include "ops/signature.h"

#include "device/device.h"
#include "device/globals.h"
#include "notice/message.h"
#include "notice/program.h"
#include "platform/dialog.h"
#include "notice/question.h"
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

void SendByte(unsigned char byte) {
    for (int mask = 1; mask < 256; mask <<= 1)
        SendBit((byte & mask) ? 1 : 0);
}

} // namespace

SELECTTYPEPROC selecttype;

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
    const GALINFO& info = galinfo[gal];
    if (Is16V8Family(gal)) {
        SetPV(1);
        SetRow(info.pesrow);
        for (int k = 0; k < 8; k++)
            SendByte(buffer[k]);
        Strobe(progtime);
        SetPV(0);
    } else if (Is22V10Family(gal)) {
        SetRow(0);
        for (int k = 0; k < info.pesbytes; k++)
            SendByte(buffer[k]);
        // The signature row is as wide as an array row; the bits behind the signature are 0.
        if (8 * info.pesbytes < info.bits) SendBits(info.bits - 8 * info.pesbytes, 0);
        SendAddress(6, info.pesrow);
        SetSDIN(0);
        ProgramPulse();
    }
    TurnOff();
}

int TestProperGAL(HWND wnd) {
    ReadPES(wnd, pes);
    // A port that could not be opened has been told already; the bytes are not the device's,
    // and going on would show them as a signature and the command's result as a success.
    if (portfailed) return 0;
    GALTYPE type = IdentifyDevice();
    if (type == UNKNOWN) {
        if (Ask(wnd, Question::UnknownSignature) != IDYES) return 0;
    } else if (type != gal) {
        const int answer = Ask(wnd, Question::ChangeType);
        // Anything but Yes or No (Cancel, or a box that could not be shown) stops the command.
        if (answer != IDYES && answer != IDNO) return 0;
        if (answer == IDYES) {
            gal = type;
            if (selecttype != nullptr) selecttype(type);
        }
    }
    ParsePES();
    return 1;
}
