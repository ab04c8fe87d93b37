// Message boxes and beeps. Every box is recorded with its answer; the answer comes from the
// responder, else the view, else nobody: the unanswered handler is told and the box counts
// as not shown (0), never as a made-up button.
#include <string>

#include "platform/engine_internal.h"
#include "platform/messagebox.h"
#include "port/operation.h"

using namespace engine;
using namespace engine::detail;

namespace {
std::string pendingDetails; // for the next box
std::string shownDetails;   // of the box being shown
} // namespace

void SetMessageDetails(const char* details) {
    pendingDetails = details ? details : "";
}

namespace engine {
const std::string& MessageDetails() {
    return shownDetails;
}
} // namespace engine

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
    PortWaitsForUser();
    Engine& e = State();
    engine::MessageBoxCall call{owner, text ? text : "", caption ? caption : "Error", flags, 0};
    call.details = std::move(pendingDetails);
    pendingDetails.clear();
    shownDetails = call.details;
    if (e.messageBoxResponder) {
        engine::MessageBoxResponder responder = e.messageBoxResponder;
        call.result = responder(call);
    } else if (e.view) {
        call.result = e.view->ShowMessageBox(owner, call.text.c_str(), call.caption.c_str(), flags);
    } else {
        Unanswered("no responder for message box \"" + call.text + "\" (" + call.caption + ")");
    }
    shownDetails.clear();
    const int result = call.result;
    State().messageBoxLog.push_back(std::move(call));
    return result;
}

void MessageBeep(UINT type) {
    State().beepLog.push_back(type);
    if (State().view) State().view->Beep(type);
}
