// Messages and calls on controls: texts, edit selection and modified flag, combo box items,
// enabled, visible and focus. Texts are bytes; nothing here looks at an encoding, so bytes
// 0x80-0xFF and CR LF pairs come back exactly as they were set.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dialog.h"
#include "platform/engine_internal.h"

namespace engine::detail {
namespace {

// Copies at most capacity-1 bytes and a NUL; returns the bytes copied.
int CopyOut(const std::string& text, char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    const int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

const char* TextParam(LPARAM param) {
    const char* text = static_cast<const char*>(ParamPointer(param));
    return text ? text : "";
}

void NotifyParent(const ControlState& c, WORD code) {
    CallDialogProc(c.dialog, WM_COMMAND, static_cast<WPARAM>(c.id), MAKELONG(c.hwnd, code));
}

void SetControlText(ControlState& c, const char* text) {
    c.text = text ? text : "";
    if (c.kind == ControlKind::Edit) {
        c.modified = false;
        c.selStart = c.selEnd = 0;
    }
    NotifyControlChanged(c.hwnd);
}

LRESULT EditMessage(ControlState& c, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    const int length = static_cast<int>(c.text.size());
    switch (msg) {
    case EM_SETSEL: {
        // Win16 encoding: start in the low word, end in the high word; 0xFFFF (-1) as the
        // end means the end of the text, as the start it removes the selection.
        int start = LOWORD(lParam), end = HIWORD(lParam);
        if (start == 0xFFFF) {
            c.selStart = c.selEnd = std::min(c.selEnd, length);
        } else {
            start = std::min(start, length);
            end = end == 0xFFFF ? length : std::min(end, length);
            c.selStart = std::min(start, end);
            c.selEnd = std::max(start, end);
        }
        NotifyControlChanged(c.hwnd);
        return TRUE;
    }
    case EM_GETMODIFY:
        return c.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        c.modified = wParam != 0;
        NotifyControlChanged(c.hwnd);
        return 0;
    }
    *handled = false;
    return 0;
}

LRESULT ComboMessage(ControlState& c, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    *handled = true;
    const int count = static_cast<int>(c.items.size());
    const bool inRange = wParam < count;
    switch (msg) {
    case CB_ADDSTRING:
        c.items.emplace_back(TextParam(lParam), 0);
        NotifyControlChanged(c.hwnd);
        return count;
    case CB_GETCURSEL:
        return c.selection >= 0 ? c.selection : CB_ERR;
    case CB_SETCURSEL: {
        const bool ok = SelectComboItem(c, wParam == 0xFFFF ? -1 : wParam);
        NotifyControlChanged(c.hwnd);
        return ok && wParam != 0xFFFF ? static_cast<LRESULT>(wParam) : CB_ERR;
    }
    case CB_GETITEMDATA:
        return inRange ? c.items[wParam].second : CB_ERR;
    case CB_SETITEMDATA:
        if (!inRange) return CB_ERR;
        c.items[wParam].second = lParam;
        NotifyControlChanged(c.hwnd);
        return TRUE;
    }
    *handled = false;
    return 0;
}

LRESULT ControlMessage(ControlState& c, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(c.text.size());
    }
    bool handled = false;
    LRESULT result = 0;
    if (c.kind == ControlKind::Edit) result = EditMessage(c, msg, wParam, lParam, &handled);
    if (c.kind == ControlKind::ComboBox) result = ComboMessage(c, msg, wParam, lParam, &handled);
    return result;
}

// The tab stops of a dialog in template order, for WM_NEXTDLGCTL's next and previous.
HWND NextTabStop(HWND dlg, bool previous) {
    DialogRecord* r = FindDialog(dlg);
    if (!r) return 0;
    std::vector<HWND> stops;
    for (HWND h : r->state.controls) {
        const ControlState* c = FindControl(h);
        if (c && (c->style & WS_TABSTOP) && c->enabled && c->visible) stops.push_back(h);
    }
    if (stops.empty()) return 0;
    auto at = std::find(stops.begin(), stops.end(), r->state.focus);
    if (at == stops.end()) return previous ? stops.back() : stops.front();
    size_t i = static_cast<size_t>(at - stops.begin());
    i = previous ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
    return stops[i];
}

} // namespace

bool SelectComboItem(ControlState& c, int index) {
    if (index < 0 || index >= static_cast<int>(c.items.size())) {
        c.selection = -1;
        c.text.clear();
        return index == -1;
    }
    c.selection = index;
    c.text = c.items[static_cast<size_t>(index)].first;
    return true;
}

HWND MoveFocus(HWND dlg, HWND control) {
    DialogRecord* r = FindDialog(dlg);
    if (!r) return 0;
    const HWND old = r->state.focus;
    if (old == control) return old;
    r->state.focus = control;
    NotifyDialogChanged(dlg);
    if (const ControlState* c = FindControl(old); c && c->kind == ControlKind::Edit)
        NotifyParent(*c, EN_KILLFOCUS);
    if (const ControlState* c = FindControl(control); c && c->kind == ControlKind::Edit)
        NotifyParent(*c, EN_SETFOCUS);
    return old;
}

} // namespace engine::detail

using namespace engine;
using namespace engine::detail;

HWND GetDlgItem(HWND dlg, int id) {
    const engine::ControlState* c = engine::Control(dlg, id);
    return c ? c->hwnd : 0;
}

int GetDlgCtrlID(HWND control) {
    const ControlState* c = FindControl(control);
    return c ? c->id : 0;
}

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (ControlState* c = FindControl(wnd)) return ControlMessage(*c, msg, wParam, lParam);
    if (!FindDialog(wnd)) return 0;
    LRESULT result = CallDialogProc(wnd, msg, wParam, lParam);
    if (msg == WM_NEXTDLGCTL && result == 0) {
        // The default dialog handling: lParam's low word nonzero names the control in
        // wParam, otherwise wParam 0 is the next tab stop and nonzero the previous one.
        HWND target = LOWORD(lParam) ? static_cast<HWND>(wParam) : NextTabStop(wnd, wParam != 0);
        const ControlState* c = FindControl(target);
        if (c && c->dialog == wnd) MoveFocus(wnd, target);
    }
    return result;
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dlg, id);
    return control ? SendMessage(control, msg, wParam, lParam) : 0;
}

void SetDlgItemText(HWND dlg, int id, const char* text) {
    if (ControlState* c = FindControl(GetDlgItem(dlg, id))) SetControlText(*c, text);
}

int GetDlgItemText(HWND dlg, int id, char* buffer, int capacity) {
    const ControlState* c = FindControl(GetDlgItem(dlg, id));
    if (!c) {
        CopyOut("", buffer, capacity);
        return 0;
    }
    return CopyOut(c->text, buffer, capacity);
}

void SetWindowText(HWND wnd, const char* text) {
    if (ControlState* c = FindControl(wnd)) {
        SetControlText(*c, text);
    } else if (DialogRecord* r = FindDialog(wnd)) {
        r->state.caption = text ? text : "";
        NotifyDialogChanged(wnd);
    }
}

void SetDocumentName(HWND wnd, const char* path) {
    if (DialogRecord* r = FindDialog(wnd)) {
        r->state.document = path ? path : "";
        NotifyDialogChanged(wnd);
    }
}

BOOL EnableWindow(HWND wnd, BOOL enable) {
    ControlState* c = FindControl(wnd);
    if (!c) return FALSE;
    // Returns whether the window was disabled before, as on the original platform.
    const BOOL wasDisabled = c->enabled ? FALSE : TRUE;
    c->enabled = enable != 0;
    NotifyControlChanged(wnd);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND wnd) {
    if (const ControlState* c = FindControl(wnd)) return c->enabled ? TRUE : FALSE;
    return FindDialog(wnd) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND wnd, int cmd) {
    if (ControlState* c = FindControl(wnd)) {
        const BOOL wasVisible = c->visible ? TRUE : FALSE;
        c->visible = cmd != SW_HIDE;
        NotifyControlChanged(wnd);
        return wasVisible;
    }
    DialogRecord* r = FindDialog(wnd);
    if (!r) return FALSE;
    const BOOL wasVisible = r->hidden ? FALSE : TRUE;
    r->hidden = cmd == SW_HIDE;
    const DialogState& d = r->state;
    switch (cmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        if (!d.iconic) ApplySize(wnd, 0, 0, SIZE_MINIMIZED);
        break;
    case SW_SHOWMAXIMIZED:
        if (!d.zoomed) ApplySize(wnd, d.client.right, d.client.bottom, SIZE_MAXIMIZED);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (d.iconic || d.zoomed)
            ApplySize(wnd, r->normalClientWidth, r->normalClientHeight, SIZE_RESTORED);
        break;
    }
    NotifyDialogChanged(wnd);
    return wasVisible;
}

HWND SetFocus(HWND wnd) {
    if (const ControlState* c = FindControl(wnd)) return MoveFocus(c->dialog, wnd);
    if (FindDialog(wnd)) return MoveFocus(wnd, 0);
    return 0;
}

HWND GetFocus() {
    HWND top = engine::TopDialog();
    const DialogRecord* r = FindDialog(top);
    return r ? r->state.focus : 0;
}

BOOL IsWindow(HWND wnd) {
    return FindControl(wnd) || FindDialog(wnd) ? TRUE : FALSE;
}
