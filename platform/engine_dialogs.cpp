// The modal dialog life cycle: build from the template, WM_INITDIALOG, then a responder, the
// view's modal loop or a loud failure, then WM_DESTROY and the handles freed. EndDialog only
// marks the dialog ended, as on the original platform: the dialog is destroyed when control
// comes back to DialogBox, so messages sent in between still reach its procedure.
#include <algorithm>
#include <string>

#include "platform/dialog.h"
#include "platform/engine_internal.h"
#include "port/operation.h"

namespace engine::detail {

LRESULT CallDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogRecord* r = FindDialog(dlg);
    if (!r || !r->state.proc) return 0;
    // All that one message sets off is one command for the port: the real-time scheduling
    // taken at its first port access lasts to its end.
    const PortCommand command;
    return r->state.proc(dlg, msg, wParam, lParam);
}

namespace {

HWND CreateDialogFrom(const DialogTemplate* tpl, HWND owner, DLGPROC proc) {
    Engine& e = State();
    HWND dlg = AllocateWindowHandle();
    if (!dlg) return 0;
    auto record = std::make_unique<DialogRecord>();
    DialogState& d = record->state;
    d.hwnd = dlg;
    d.owner = owner;
    d.tpl = tpl;
    d.proc = proc;
    d.caption = tpl->caption ? tpl->caption : "";
    d.window = DialogUnitsToPixels(tpl->x, tpl->y, tpl->cx, tpl->cy);
    d.client = RECT{0, 0, static_cast<int16_t>(d.window.right - d.window.left),
                    static_cast<int16_t>(d.window.bottom - d.window.top)};
    e.dialogs[dlg] = std::move(record);
    for (const ControlTemplate& ct : tpl->controls) {
        HWND h = AllocateWindowHandle();
        if (!h) break;
        auto c = std::make_unique<ControlState>();
        c->hwnd = h;
        c->dialog = dlg;
        c->id = ct.id;
        c->kind = ct.kind;
        c->style = ct.style;
        c->text = ct.kind == ControlKind::ComboBox || !ct.text ? "" : ct.text;
        c->enabled = (ct.style & WS_DISABLED) == 0;
        c->rect = DialogUnitsToPixels(ct.x, ct.y, ct.cx, ct.cy);
        e.controls[h] = std::move(c);
        FindDialog(dlg)->state.controls.push_back(h);
    }
    e.stack.push_back(dlg);
    return dlg;
}

void DestroyDialog(HWND dlg) {
    Engine& e = State();
    DialogRecord* r = FindDialog(dlg);
    if (!r) return;
    for (HWND h : r->state.controls)
        e.controls.erase(h);
    e.dialogs.erase(dlg);
    e.stack.erase(std::remove(e.stack.begin(), e.stack.end(), dlg), e.stack.end());
}

// A dialog that is gone (an engine reset inside a responder) counts as ended.
bool Ended(HWND dlg) {
    DialogRecord* r = FindDialog(dlg);
    return !r || r->state.ended;
}

HWND FirstTabStop(HWND dlg) {
    DialogRecord* r = FindDialog(dlg);
    if (!r) return 0;
    for (HWND h : r->state.controls) {
        const ControlState* c = FindControl(h);
        if (c && (c->style & WS_TABSTOP)) return h;
    }
    return 0;
}

} // namespace
} // namespace engine::detail

using namespace engine;
using namespace engine::detail;

int DialogBox(HINSTANCE instance, int templateId, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, templateId, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE, int templateId, HWND owner, DLGPROC proc, LPARAM param) {
    PortWaitsForUser();
    const DialogTemplate* tpl = FindDialogTemplate(templateId);
    if (!tpl) {
        Unanswered("no dialog template " + std::to_string(templateId));
        return -1;
    }
    HWND dlg = CreateDialogFrom(tpl, owner, proc);
    if (!dlg) return -1;
    Engine& e = State();
    if (e.view) e.view->DialogCreated(dlg);

    HWND first = FirstTabStop(dlg);
    if (CallDialogProc(dlg, WM_INITDIALOG, first, param) && first && !Ended(dlg))
        MoveFocus(dlg, first);

    if (!Ended(dlg)) {
        auto responder = e.dialogResponders.find(templateId);
        if (responder != e.dialogResponders.end()) {
            DialogResponder run = responder->second; // a copy: the responder may replace itself
            run(dlg);
            if (!Ended(dlg)) {
                Unanswered("dialog template " + std::to_string(templateId) +
                           " still open after its responder returned");
                EndDialog(dlg, -1);
            }
        } else if (e.view) {
            e.view->RunModal(dlg);
            if (!Ended(dlg)) EndDialog(dlg, -1);
        } else {
            Unanswered("no responder for dialog template " + std::to_string(templateId));
            EndDialog(dlg, -1);
        }
    }

    if (!FindDialog(dlg)) return -1;
    int result = FindDialog(dlg)->state.result;
    CallDialogProc(dlg, WM_DESTROY, 0, 0);
    if (e.view) e.view->DialogDestroyed(dlg);
    DestroyDialog(dlg);
    return result;
}

BOOL EndDialog(HWND dlg, int result) {
    DialogRecord* r = FindDialog(dlg);
    if (!r) return FALSE;
    // A second call replaces the result, as on the original platform.
    r->state.ended = true;
    r->state.result = result;
    NotifyDialogChanged(dlg);
    return TRUE;
}
