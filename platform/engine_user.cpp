// A person's actions on a dialog, as a view or a responder performs them. Each sends what
// the action would send on the original platform; an action a person could not perform
// (on a disabled or hidden control, or on a dialog that has ended) does nothing and is
// recorded in IgnoredActionLog, so a test sees why the dialog did not react.
#include <cctype>
#include <string>

#include "platform/dialog.h"
#include "platform/engine_internal.h"

namespace engine {
namespace {

using detail::FindControl;
using detail::FindDialog;

void Ignore(const std::string& what) {
    detail::State().ignoredActions.push_back(what);
}

bool DialogOpen(HWND dlg, const char* action) {
    const detail::DialogRecord* r = FindDialog(dlg);
    if (r && !r->state.ended) return true;
    Ignore(std::string(action) + ": the dialog is not open");
    return false;
}

// The control a person can reach, or null (recorded) when there is none.
ControlState* Reachable(HWND dlg, int id, const char* action) {
    if (!DialogOpen(dlg, action)) return nullptr;
    ControlState* c = FindControl(GetDlgItem(dlg, id));
    const std::string what = std::string(action) + " " + std::to_string(id);
    if (!c) {
        Ignore(what + ": no such control");
        return nullptr;
    }
    if (!c->enabled || !c->visible) {
        Ignore(what + (c->enabled ? ": the control is hidden" : ": the control is disabled"));
        return nullptr;
    }
    return c;
}

void Command(HWND dlg, const ControlState& c, WORD code) {
    detail::CallDialogProc(dlg, WM_COMMAND, static_cast<WPARAM>(c.id), MAKELONG(c.hwnd, code));
}

} // namespace

void UserType(HWND dlg, int id, std::string_view text) {
    ControlState* c = Reachable(dlg, id, "type into");
    if (!c) return;
    std::string typed(text);
    if (c->style & ES_UPPERCASE)
        for (char& ch : typed)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    c->text = typed;
    c->modified = true;
    c->selStart = c->selEnd = static_cast<int>(typed.size());
    const HWND control = c->hwnd;
    detail::NotifyControlChanged(control);
    if (ControlState* still = FindControl(control)) Command(dlg, *still, EN_CHANGE);
}

void UserClick(HWND dlg, int id) {
    if (ControlState* c = Reachable(dlg, id, "click")) Command(dlg, *c, BN_CLICKED);
}

void UserSelect(HWND dlg, int id, int index) {
    ControlState* c = Reachable(dlg, id, "select in");
    if (!c) return;
    if (index < -1 || index >= static_cast<int>(c->items.size())) {
        Ignore("select in " + std::to_string(id) + ": no item " + std::to_string(index));
        return;
    }
    detail::SelectComboItem(*c, index);
    detail::NotifyControlChanged(c->hwnd);
    Command(dlg, *c, CBN_SELCHANGE);
}

bool UserSelectData(HWND dlg, int id, LONG data) {
    const ControlState* c = Control(dlg, id);
    if (!c) return false;
    for (size_t i = 0; i < c->items.size(); ++i) {
        if (c->items[i].second == data) {
            UserSelect(dlg, id, static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void UserSetFocus(HWND dlg, int id) {
    if (ControlState* c = Reachable(dlg, id, "focus")) detail::MoveFocus(dlg, c->hwnd);
}

void UserMenu(HWND dlg, int command) {
    if (DialogOpen(dlg, "menu"))
        detail::CallDialogProc(dlg, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void UserClose(HWND dlg) {
    if (DialogOpen(dlg, "close")) detail::CallDialogProc(dlg, WM_COMMAND, IDCANCEL, 0);
}

void UserSetSelection(HWND dlg, int id, int start, int end) {
    if (ControlState* c = Reachable(dlg, id, "select text in"))
        SendMessage(c->hwnd, EM_SETSEL, 0,
                    MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end)));
}

} // namespace engine
