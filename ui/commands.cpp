// The seven device commands of the main window: each checks what must be right before the
// device is touched (fuse-map text, signature, the user's consent for steps that cannot be
// undone), runs the device operation and ends with its outcome (notice/outcome.h), which the
// face shows where it has something to show. Writing and erasing end without a completion
// message: the board reports nothing back, and checking is the separate Verify command. A
// command with no port or no type selected stops at once with the port's or the type's
// message: a signature read from no port would look like a blank chip, and one read with no
// type's addressing names no device.
#include "ui/commands.h"

#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "notice/message.h"
#include "notice/outcome.h"
#include "notice/question.h"
#include "jedec/jedec_reader.h"
#include "jedec/jedec_writer.h"
#include "notice/program.h"
#include "ops/erase.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "ops/verify_explain.h"
#include "platform/progress.h"
#include "ops/write_checks.h"
#include "platform/win.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "ui/dialogs.h"
#include "ui/resources.h"
#include "ui/verify_details.h"

namespace {

// Copies the editor's text into galbuffer (at most 16383 characters); false, after telling
// the user, when there is nothing to work on.
bool TakeEditorText(HWND wnd) {
    if (GetDlgItemText(wnd, kEditor, galbuffer, kGalBufferSize) > 0) return true;
    // A plain box, without the sound Message would make.
    MessageBox(wnd, "Load a JEDEC fuse map first", progname, MB_ICONEXCLAMATION | MB_OK);
    return false;
}

bool UserAgrees(HWND wnd, Question question) {
    return Ask(wnd, question) == IDYES;
}

// The port and the type a device command needs; Outcome::None when both are chosen, otherwise
// the one missing, its message shown.
Outcome MissingSetup(HWND wnd) {
    if (!GetPortSetup(wnd)) return Outcome::NoPort;
    return GetSetup(wnd) ? Outcome::None : Outcome::NoType;
}

// The signature check stopped the command: by a lost port, a socket where no chip answers, or
// the user's answer.
int Unchecked(HWND wnd) {
    const Outcome stopped = portfailed ? Outcome::PortLost
                            : nochip   ? Outcome::NoChip
                                       : Outcome::Cancelled;
    return EndCommand(wnd, stopped, 1);
}

// Before an operation that raises VPP: power-up records in writeorerase whether the user
// confirmed the pulse, so what it held before must not count.
void Arm() {
    writeorerase = 0;
}

// What the operation armed last came to.
Outcome Ran() {
    if (portfailed) return OperationCancelled() ? Outcome::Cancelled : Outcome::PortLost;
    return writeorerase ? Outcome::Done : Outcome::Cancelled;
}

} // namespace

int ReadGALCommand(HWND wnd) {
    BeginCommand();
    if (const Outcome missing = MissingSetup(wnd); missing != Outcome::None)
        return EndCommand(wnd, missing, 0);
    if (!TestProperGAL(wnd)) return Unchecked(wnd);
    ReadGAL(wnd, fusemap);
    // A port lost while reading has been told; the editor keeps the text it had.
    if (portfailed) return EndCommand(wnd, Outcome::PortLost, 1);
    FormatJEDEC(gal, fusemap, galbuffer);
    // The text came from the device, so it counts as unchanged.
    SetDlgItemText(wnd, kEditor, galbuffer);
    SendDlgItemMessage(wnd, kEditor, EM_SETMODIFY, 0, 0);
    NameReadMap(wnd);
    return EndCommand(wnd, Outcome::Done, 1);
}

int WriteGALCommand(HWND wnd) {
    BeginCommand();
    if (const Outcome missing = MissingSetup(wnd); missing != Outcome::None)
        return EndCommand(wnd, missing, 0);
    if (!TakeEditorText(wnd)) return EndCommand(wnd, Outcome::NoMap, 0);
    if (!CheckJEDEC(wnd)) return EndCommand(wnd, Outcome::MapRefused, 1);
    if (!TestProperGAL(wnd)) return Unchecked(wnd);
    if (!RowLinesKeepTheSignatureRow(wnd))
        return EndCommand(wnd, portfailed ? Outcome::PortLost : Outcome::None, 1);
    Arm();
    NoteWriteAttempt();
    WriteGAL(wnd, fusemap);
    const Outcome written = Ran();
    // Asked whatever became of the write, also when it was cancelled in the parameter dialog,
    // but not when the port was lost in it.
    if (security && !portfailed && UserAgrees(wnd, Question::Security)) {
        Arm();
        BurnSecurity(wnd, gal);
        const Outcome secured = Ran();
        if (written == Outcome::Done && secured != Outcome::Cancelled)
            return EndCommand(wnd, secured == Outcome::Done ? Outcome::Secured : secured, 1);
    }
    return EndCommand(wnd, written, 1);
}

int VerifyGALCommand(HWND wnd) {
    BeginCommand();
    if (const Outcome missing = MissingSetup(wnd); missing != Outcome::None)
        return EndCommand(wnd, missing, 0);
    if (!TakeEditorText(wnd)) return EndCommand(wnd, Outcome::NoMap, 0);
    if (!CheckJEDEC(wnd)) return EndCommand(wnd, Outcome::MapRefused, 1);
    if (!TestProperGAL(wnd)) return Unchecked(wnd);
    ReadGAL(wnd, backup);
    if (portfailed) return EndCommand(wnd, Outcome::PortLost, 1);
    // The pattern is known before the result is shown, so a face can show it with the fuses.
    result.pattern = ClassifyVerifyAttempt(gal, fusemap, backup);
    if (std::memcmp(backup, fusemap, static_cast<size_t>(galinfo[gal].fuses)) != 0)
        OfferFuseDifferences(gal, fusemap, backup, static_cast<VerifyPattern>(result.pattern));
    return EndVerify(wnd, backup, fusemap, galinfo[gal].fuses);
}

int EraseGALCommand(HWND wnd) {
    BeginCommand();
    if (const Outcome missing = MissingSetup(wnd); missing != Outcome::None)
        return EndCommand(wnd, missing, 0);
    if (!TestProperGAL(wnd)) return Unchecked(wnd);
    if ((pes[1] & 0x80) && !UserAgrees(wnd, Question::EraseMaster))
        return EndCommand(wnd, Outcome::Cancelled, 1);
    Arm();
    EraseGAL(wnd, gal);
    return EndCommand(wnd, Ran(), 1);
}

int WritePESCommand(HWND wnd) {
    BeginCommand();
    // Port and type must be chosen by hand: the signature is not checked first.
    if (const Outcome missing = MissingSetup(wnd); missing != Outcome::None)
        return EndCommand(wnd, missing, 0);
    ReadSignatureWhenNoneHeld(wnd);
    if (portfailed) return EndCommand(wnd, Outcome::PortLost, 1);
    // -1 (the editor could not be opened) writes nothing either.
    if (DialogBox(hInstance, kSignatureDialog, wnd, PROGDLGPROC) <= 0)
        return EndCommand(wnd, Outcome::Cancelled, 1);
    if (!SocketAnswersBeforeWritePES(wnd))
        return EndCommand(wnd, portfailed ? Outcome::PortLost : Outcome::Cancelled, 1);
    Arm();
    WritePES(wnd, pes);
    const Outcome written = Ran();
    if (written == Outcome::Done && !SignatureReadsAsWritten(wnd))
        return EndCommand(wnd, portfailed ? Outcome::PortLost : Outcome::None, 1);
    return EndCommand(wnd, written, 1);
}

int SecurityCommand(HWND wnd) {
    BeginCommand();
    if (const Outcome missing = MissingSetup(wnd); missing != Outcome::None)
        return EndCommand(wnd, missing, 0);
    if (!TestProperGAL(wnd)) return Unchecked(wnd);
    if (!UserAgrees(wnd, Question::Security)) return EndCommand(wnd, Outcome::Cancelled, 1);
    Arm();
    BurnSecurity(wnd, gal);
    return EndCommand(wnd, Ran(), 1);
}

int EraseAllCommand(HWND wnd) {
    BeginCommand();
    if (const Outcome missing = MissingSetup(wnd); missing != Outcome::None)
        return EndCommand(wnd, missing, 0);
    if (!TestProperGAL(wnd)) return Unchecked(wnd);
    if (!UserAgrees(wnd, Question::EraseAll)) return EndCommand(wnd, Outcome::Cancelled, 1);
    Arm();
    EraseWholeGAL(wnd, gal);
    return EndCommand(wnd, Ran(), 1);
}
