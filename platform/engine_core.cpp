// The engine's one state object, its handle table and the setters of responders, view and
// handlers. Window handles are handed out in rising order and wrap around, skipping live
// ones, so a stale handle is unlikely to name a new window soon after its own was freed.
#include <cstdio>
#include <cstdlib>

#include "platform/engine_internal.h"

namespace engine {
namespace detail {

Engine& State() {
    static Engine engine;
    return engine;
}

DialogRecord* FindDialog(HWND dlg) {
    auto& dialogs = State().dialogs;
    auto it = dialogs.find(dlg);
    return it == dialogs.end() ? nullptr : it->second.get();
}

ControlState* FindControl(HWND control) {
    auto& controls = State().controls;
    auto it = controls.find(control);
    return it == controls.end() ? nullptr : it->second.get();
}

HWND AllocateWindowHandle() {
    constexpr HWND kFirst = 0x0100, kLast = 0x2FFF;
    Engine& e = State();
    for (int tries = 0; tries <= kLast - kFirst; ++tries) {
        HWND h = e.nextHandle;
        e.nextHandle = h >= kLast ? kFirst : static_cast<HWND>(h + 1);
        if (!e.dialogs.count(h) && !e.controls.count(h)) return h;
    }
    Unanswered("the window handle table is full");
    return 0;
}

void Unanswered(const std::string& what) {
    if (State().unanswered) {
        State().unanswered(what);
        return;
    }
    std::fprintf(stderr, "morvenix: unanswered: %s\n", what.c_str());
    std::abort();
}

void NotifyControlChanged(HWND control) {
    if (State().view && FindControl(control)) State().view->ControlChanged(control);
}

void NotifyDialogChanged(HWND dlg) {
    if (State().view && FindDialog(dlg)) State().view->DialogChanged(dlg);
}

} // namespace detail

using namespace detail;

const DialogState* Dialog(HWND dlg) {
    DialogRecord* r = FindDialog(dlg);
    return r ? &r->state : nullptr;
}

const ControlState* Control(HWND control) {
    return FindControl(control);
}

const ControlState* Control(HWND dlg, int id) {
    DialogRecord* r = FindDialog(dlg);
    if (!r) return nullptr;
    for (HWND h : r->state.controls) {
        const ControlState* c = FindControl(h);
        if (c && c->id == static_cast<int16_t>(id)) return c;
    }
    return nullptr;
}

std::vector<HWND> OpenDialogs() {
    std::vector<HWND> open;
    for (HWND h : State().stack) {
        const DialogRecord* r = FindDialog(h);
        if (r && !r->state.ended) open.push_back(h);
    }
    return open;
}

HWND TopDialog() {
    std::vector<HWND> open = OpenDialogs();
    return open.empty() ? 0 : open.back();
}

void SetDialogBaseUnits(int baseX, int baseY) {
    if (baseX > 0) State().baseX = baseX;
    if (baseY > 0) State().baseY = baseY;
}

RECT DialogUnitsToPixels(int16_t x, int16_t y, int16_t cx, int16_t cy) {
    const int bx = State().baseX, by = State().baseY;
    const int left = x * bx / 4, top = y * by / 8;
    return RECT{static_cast<int16_t>(left), static_cast<int16_t>(top),
                static_cast<int16_t>(left + cx * bx / 4), static_cast<int16_t>(top + cy * by / 8)};
}

void SetDialogResponder(int templateId, DialogResponder responder) {
    if (responder)
        State().dialogResponders[templateId] = std::move(responder);
    else
        State().dialogResponders.erase(templateId);
}

void SetMessageBoxResponder(MessageBoxResponder responder) {
    State().messageBoxResponder = std::move(responder);
}
const std::vector<MessageBoxCall>& MessageBoxLog() {
    return State().messageBoxLog;
}
const std::vector<UINT>& BeepLog() {
    return State().beepLog;
}

void SetFileDialogResponder(FileDialogResponder responder) {
    State().fileDialogResponder = std::move(responder);
}
const std::vector<FileDialogCall>& FileDialogLog() {
    return State().fileDialogLog;
}

void SetShellResponder(ShellResponder responder) {
    State().shellResponder = std::move(responder);
}

void SetUnansweredHandler(UnansweredHandler handler) {
    State().unanswered = std::move(handler);
}

const std::vector<std::string>& IgnoredActionLog() {
    return State().ignoredActions;
}

void SetView(View* view) {
    State().view = view;
}
View* CurrentView() {
    return State().view;
}

void Reset() {
    State() = Engine{};
    ResetPaint();
    ResetCursor();
    ResetPointerParams();
    ResetFiles();
    ResetProfile();
    ResetShell();
    ResetLocalTime();
}

} // namespace engine
