// Program runs the window's own commands one after another, as a person would click them,
// with two differences: the security question that Write GAL asks after the write waits until
// the verify has passed (a secured chip cannot be verified), and the verify's own box gives
// way to the one PASS or FAIL box at the end, which carries the differing fuses in its
// details. A step that stops (a refused map, a declined question, Cancel) has said why
// itself, and Program ends there without a verdict.
#include "ui/program_command.h"

#include <cstdio>

#include "device/device.h"
#include "device/globals.h"
#include "notice/message.h"
#include "notice/outcome.h"
#include "notice/question.h"
#include "ops/verify_explain.h"
#include "platform/progress.h"
#include "ui/commands.h"

namespace {

int Verdict(HWND wnd, bool pass, const char* text) {
    Message(wnd, "%s: %s", nullptr, pass ? MB_ICONASTERISK | MB_OK : MB_ICONHAND | MB_OK,
            pass ? "PASS" : "FAIL", text);
    return 1;
}

} // namespace

int ProgramCommand(HWND wnd) {
    WriteGALSecurityLater(wnd);
    // A cancelled step is told by the window, with what it left on the chip.
    if (OperationCancelled()) return 1;
    if (result.outcome == Outcome::PortLost)
        return Verdict(wnd, false,
                       "the port was lost while writing; the chip may be written in "
                       "part: erase it and program it again.");
    if (result.outcome != Outcome::Done) return 1;

    // The map asked for the security fuse: the map value the write used says so.
    const bool secure = WindowSession().fusemap.security != 0;
    VerifyGALWithoutBox(wnd);
    if (OperationCancelled()) return 1;

    char text[512];
    switch (result.outcome) {
    case Outcome::VerifyOk:
        break;
    case Outcome::VerifyFailed: {
        char cause[256];
        ExplainVerifyPattern(static_cast<VerifyPattern>(result.pattern), cause, sizeof cause);
        std::snprintf(text, sizeof text,
                      "written, but the verify found %d fuse%s that differ%s; %s",
                      result.differences, result.differences == 1 ? "" : "s",
                      result.differences == 1 ? "s" : "", cause);
        return Verdict(wnd, false, text);
    }
    case Outcome::PortLost:
        return Verdict(wnd, false,
                       "the port was lost while verifying; nothing is known of the "
                       "chip: verify it again.");
    default:
        return 1; // stopped, and told why
    }

    if (!secure) {
        std::snprintf(text, sizeof text, "the %s holds the map: written and verified.",
                      galinfo[gal].name);
        return Verdict(wnd, true, text);
    }
    SecurityCommand(wnd);
    if (result.outcome == Outcome::Done) {
        std::snprintf(text, sizeof text,
                      "the %s holds the map: written, verified and its security fuse "
                      "programmed.",
                      galinfo[gal].name);
        return Verdict(wnd, true, text);
    }
    if (OperationCancelled()) return 1;
    if (result.outcome == Outcome::Cancelled) {
        std::snprintf(text, sizeof text,
                      "the %s holds the map: written and verified; its security fuse, which "
                      "the map asks for, was not programmed.",
                      galinfo[gal].name);
        return Verdict(wnd, true, text);
    }
    return Verdict(wnd, false,
                   "written and verified, but the security fuse the map asks for "
                   "could not be programmed.");
}
