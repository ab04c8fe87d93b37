// The seven device commands of the main window as a face of the session: the port comes from
// the port list and the map from the editor's text, read once per command into the session's
// map value; the session checks the signature, asks, confirms the pulse and runs the
// operation, and the command ends with its Result (notice/outcome.h), which the window shows
// where it has something to show. Writing and erasing end without a completion message: the
// board reports nothing back, and checking is the separate Verify command.
#include "ui/commands.h"

#include <algorithm>
#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/map_reader.h"
#include "notice/outcome.h"
#include "notice/program.h"
#include "ops/verify_explain.h"
#include "platform/progress.h"
#include "platform/win.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "session/command_scope.h"
#include "ui/dialogs.h"
#include "ui/resources.h"
#include "ui/verify_details.h"

namespace {

// Questions and messages are message boxes owned by the window (with the sound of their icon,
// but the plain boxes that make none); the pulse is the parameter dialog, which stores the
// width it confirms; a type switch selects the type in the list as a person's choice would.
class Window : public Asker {
  public:
    HWND wnd = 0;
    int Ask(Question, const char* text, unsigned flags) override { return Tell(text, flags, true); }
    int ConfirmPulse(const PulseQuestion& question) override {
        if (DialogBoxParam(hInstance, kProgramDialog, wnd, ASSUREDLGPROC, question.mode) != 1)
            return 0;
        return question.erase ? erasetime : progtime;
    }
    int Tell(const char* text, unsigned flags, bool sound) override {
        if (sound) MessageBeep(flags & 0xF0);
        return MessageBox(wnd, text, progname, flags);
    }
    void ShowType(GALTYPE type) override { SelectDetectedType(type); }
    void Progress(const char* operation, int row, int rows) override {
        ProgressOutsideTheSession(operation, row, rows);
    }
};

Window window;

// The session with its owner and the port chosen in the list; null, after telling the user,
// when no port is.
Session* Prepared(HWND wnd) {
    window.wnd = wnd;
    WindowSession().SetOwner(wnd);
    if (!GetPortSetup(wnd)) return nullptr;
    WindowSession().SelectPort(lpt);
    return &WindowSession();
}

// A stop before the device: the setup's (no port, no type) returns 0 to the window.
int End(HWND wnd, const Result& r) {
    const bool setup = r.outcome == Outcome::NoPort || r.outcome == Outcome::NoType;
    return EndCommand(wnd, r.outcome, setup ? 0 : 1);
}

// The editor's text (at most 16383 characters) read into the map value; the outcome that
// ends the command when there is none to work on, Outcome::None when there is.
Outcome TakeEditorMap(HWND wnd, Session& session) {
    if (const Outcome missing = session.Setup(); missing != Outcome::None) return missing;
    if (GetDlgItemText(wnd, kEditor, galbuffer, kGalBufferSize) <= 0) {
        // A plain box, without the sound Message would make.
        window.Tell("Load a JEDEC fuse map first", MB_ICONEXCLAMATION | MB_OK, false);
        return Outcome::NoMap;
    }
    if (session.LoadMapText(galbuffer).outcome == Outcome::MapRefused) {
        session.TellMapRefusal();
        return Outcome::MapRefused;
    }
    return Outcome::None;
}

int EndMapCommand(HWND wnd, Outcome stopped) {
    return EndCommand(wnd, stopped, stopped == Outcome::MapRefused ? 1 : 0);
}

} // namespace

Session& WindowSession() {
    static Session session(window);
    return session;
}

Asker& WindowAsker(HWND wnd) {
    window.wnd = wnd;
    return window;
}

int ReadGALCommand(HWND wnd) {
    BeginCommand();
    Session* session = Prepared(wnd);
    if (!session) return EndCommand(wnd, Outcome::NoPort, 0);
    const Result r = session->ReadGAL();
    if (r.outcome != Outcome::Done) return End(wnd, r);
    // The text came from the device, so it counts as unchanged.
    SetDlgItemText(wnd, kEditor, session->fusemap.text.c_str());
    SendDlgItemMessage(wnd, kEditor, EM_SETMODIFY, 0, 0);
    NameReadMap(wnd);
    return EndCommand(wnd, Outcome::Done, 1);
}

namespace {

int WriteGALStep(HWND wnd, SecurityStep step) {
    BeginCommand();
    Session* session = Prepared(wnd);
    if (!session) return EndCommand(wnd, Outcome::NoPort, 0);
    if (const Outcome stopped = TakeEditorMap(wnd, *session); stopped != Outcome::None)
        return EndMapCommand(wnd, stopped);
    return End(wnd, session->WriteGAL(step));
}

} // namespace

int WriteGALCommand(HWND wnd) {
    return WriteGALStep(wnd, SecurityStep::Ask);
}

int WriteGALSecurityLater(HWND wnd) {
    return WriteGALStep(wnd, SecurityStep::Later);
}

namespace {

int VerifyGALStep(HWND wnd, bool box) {
    BeginCommand();
    Session* session = Prepared(wnd);
    if (!session) return EndCommand(wnd, Outcome::NoPort, 0);
    if (const Outcome stopped = TakeEditorMap(wnd, *session); stopped != Outcome::None)
        return EndMapCommand(wnd, stopped);
    const Result r = session->VerifyGAL();
    if (r.outcome != Outcome::VerifyOk && r.outcome != Outcome::VerifyFailed) return End(wnd, r);
    // The pattern is known before the result is shown, so the box can show it with the fuses.
    result.pattern = r.pattern;
    result.differences = static_cast<int16_t>(r.differing.size());
    std::copy(r.differing.begin(), r.differing.end(), result.differing);
    if (r.outcome == Outcome::VerifyFailed)
        OfferFuseDifferences(gal, session->fusemap.fuses.data(), session->backup.data(),
                             r.pattern);
    if (!box) {
        result.outcome = r.outcome;
        return 1;
    }
    return EndCommand(wnd, r.outcome, 1);
}

} // namespace

int VerifyGALCommand(HWND wnd) {
    return VerifyGALStep(wnd, true);
}

int VerifyGALWithoutBox(HWND wnd) {
    return VerifyGALStep(wnd, false);
}

int EraseGALCommand(HWND wnd) {
    BeginCommand();
    Session* session = Prepared(wnd);
    if (!session) return EndCommand(wnd, Outcome::NoPort, 0);
    return End(wnd, session->EraseGAL());
}

int WritePESCommand(HWND wnd) {
    BeginCommand();
    // Port and type must be chosen by hand: the signature is not checked first (it is read,
    // VPP off, only to fill the editor when none is held).
    Session* session = Prepared(wnd);
    if (!session) return EndCommand(wnd, Outcome::NoPort, 0);
    if (const Outcome missing = session->Setup(); missing != Outcome::None)
        return EndCommand(wnd, missing, 0);
    ReadSignatureWhenNoneHeld(wnd);
    if (portfailed) return EndCommand(wnd, Outcome::PortLost, 1);
    // -1 (the editor could not be opened) writes nothing either.
    if (DialogBox(hInstance, kSignatureDialog, wnd, PROGDLGPROC) <= 0)
        return EndCommand(wnd, Outcome::Cancelled, 1);
    return End(wnd, session->WritePES(pes));
}

int SecurityCommand(HWND wnd) {
    BeginCommand();
    Session* session = Prepared(wnd);
    if (!session) return EndCommand(wnd, Outcome::NoPort, 0);
    return End(wnd, session->Security());
}

int EraseAllCommand(HWND wnd) {
    BeginCommand();
    Session* session = Prepared(wnd);
    if (!session) return EndCommand(wnd, Outcome::NoPort, 0);
    return End(wnd, session->EraseAll());
}
