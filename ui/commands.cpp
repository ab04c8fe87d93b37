// The seven device commands of the main window: each checks what must be right before the
// device is touched (fuse-map text, signature, the user's consent for steps that cannot be
// undone), runs the device operation and shows its result where there is one. Writing and
// erasing end without a completion message: the board reports nothing back, and checking is
// the separate Verify command. A command with no port or no type selected stops at once with
// the port's or the type's message: a signature read from no port would look like a blank
// chip, and one read with no type's addressing names no device.
#include "ui/commands.h"

#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "device/message.h"
#include "jedec/jedec_reader.h"
#include "jedec/jedec_writer.h"
#include "ops/erase.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "platform/win.h"
#include "programmer/signal.h"
#include "ui/dialogs.h"
#include "ui/resources.h"
#include "ui/verify_details.h"

namespace {

constexpr const char* kSecurityQuestion =
    "Programming the security fuse will prohibit the readout and verification of the GAL. "
    "Do you want to continue ?";
constexpr const char* kEraseAllQuestion =
    "Erase the whole GAL will also erase the PES (Programmer Electronic Signature) rendering "
    "the GAL unusable. Do you want to continue ?";

// The security fuse and erase-all questions: the exclamation icon and its sound, Yes or No.
constexpr UINT kAskFlags = MB_ICONEXCLAMATION | MB_YESNO;

// Copies the editor's text into galbuffer (at most 16383 characters); false, after telling
// the user, when there is nothing to work on.
bool TakeEditorText(HWND wnd) {
    if (GetDlgItemText(wnd, kEditor, galbuffer, kGalBufferSize) > 0) return true;
    // A plain box, without the sound Message would make.
    MessageBox(wnd, "Load a JEDEC fuse map first", progname, MB_ICONEXCLAMATION | MB_OK);
    return false;
}

bool UserAgrees(HWND wnd, const char* question, UINT flags) {
    return Message(wnd, question, nullptr, flags) == IDYES;
}

} // namespace

int ReadGALCommand(HWND wnd) {
    if (!GetSetup(wnd)) return 0;
    if (!TestProperGAL(wnd)) return 1;
    ReadGAL(wnd, fusemap);
    // A port lost while reading has been told; the editor keeps the text it had.
    if (portfailed) return 1;
    FormatJEDEC(gal, fusemap, galbuffer);
    // The text came from the device, so it counts as unchanged.
    SetDlgItemText(wnd, kEditor, galbuffer);
    SendDlgItemMessage(wnd, kEditor, EM_SETMODIFY, 0, 0);
    return 1;
}

int WriteGALCommand(HWND wnd) {
    if (!GetSetup(wnd)) return 0;
    if (!TakeEditorText(wnd)) return 0;
    if (!CheckJEDEC(wnd)) return 1;
    if (!TestProperGAL(wnd)) return 1;
    WriteGAL(wnd, fusemap);
    // Asked whatever became of the write, also when it was cancelled in the parameter dialog,
    // but not when the port was lost in it.
    if (security && !portfailed && UserAgrees(wnd, kSecurityQuestion, kAskFlags))
        BurnSecurity(wnd, gal);
    return 1;
}

int VerifyGALCommand(HWND wnd) {
    if (!GetSetup(wnd)) return 0;
    if (!TakeEditorText(wnd)) return 0;
    if (!CheckJEDEC(wnd)) return 1;
    if (!TestProperGAL(wnd)) return 1;
    ReadGAL(wnd, backup);
    if (portfailed) return 1;
    const size_t fuses = static_cast<size_t>(galinfo[gal].fuses);
    if (std::memcmp(backup, fusemap, fuses) == 0)
        Message(wnd, "Verify ok.", nullptr, MB_OK);
    else {
        OfferFuseDifferences(gal, fusemap, backup);
        Message(wnd, "Verify failed!", nullptr, MB_OK);
    }
    return 1;
}

int EraseGALCommand(HWND wnd) {
    if (!GetSetup(wnd)) return 0;
    if (!TestProperGAL(wnd)) return 1;
    if ((pes[1] & 0x80) &&
        !UserAgrees(wnd, "GAL is a MASTER, still erase?", MB_ICONSTOP | MB_YESNO))
        return 1;
    EraseGAL(wnd, gal);
    return 1;
}

int WritePESCommand(HWND wnd) {
    // Port and type must be chosen by hand: the signature is not read first.
    if (!GetSetup(wnd)) return 0;
    // -1 (the editor could not be opened) writes nothing either.
    if (DialogBox(hInstance, kSignatureDialog, wnd, PROGDLGPROC) > 0) WritePES(wnd, pes);
    return 1;
}

int SecurityCommand(HWND wnd) {
    if (!GetSetup(wnd)) return 0;
    if (!TestProperGAL(wnd)) return 1;
    if (UserAgrees(wnd, kSecurityQuestion, kAskFlags)) BurnSecurity(wnd, gal);
    return 1;
}

int EraseAllCommand(HWND wnd) {
    if (!GetSetup(wnd)) return 0;
    if (!TestProperGAL(wnd)) return 1;
    if (UserAgrees(wnd, kEraseAllQuestion, kAskFlags)) EraseWholeGAL(wnd, gal);
    return 1;
}
