// Device contexts that only record: which brush filled, the background mode, icons drawn.
// There are no pixels; a view reads the record to choose its own colours, and a test reads
// it to see what a dialog procedure painted. A DC freed by EndPaint hands its record to its
// window, so PaintDialog can report what the WM_PAINT handler did.
#include <map>

#include "platform/dialog.h"
#include "platform/engine_internal.h"

namespace {

struct DeviceContext {
    HWND wnd = 0;
    int bkMode = OPAQUE;
    engine::PaintRecord record;
};

constexpr HDC kFirstDc = 0x6000, kLastDc = 0x6FFF;
constexpr HBRUSH kFirstStock = 0x7000;

std::map<HDC, DeviceContext> dcs;
std::map<HWND, engine::PaintRecord> painted; // what freed DCs of a window recorded
HDC nextDc = kFirstDc;

HDC NewDc(HWND wnd) {
    for (int tries = 0; tries <= kLastDc - kFirstDc; ++tries) {
        HDC dc = nextDc;
        nextDc = dc >= kLastDc ? kFirstDc : static_cast<HDC>(dc + 1);
        if (!dcs.count(dc)) {
            dcs[dc] = DeviceContext{wnd, OPAQUE, {}};
            return dc;
        }
    }
    return 0;
}

void Merge(engine::PaintRecord& into, const engine::PaintRecord& from) {
    into.filledLightGray = from.filledLightGray;
    into.transparentText = into.transparentText || from.transparentText;
    into.iconDrawn = into.iconDrawn || from.iconDrawn;
    into.iconErased = into.iconErased || from.iconErased;
}

DeviceContext* Dc(HDC dc) {
    auto it = dcs.find(dc);
    return it == dcs.end() ? nullptr : &it->second;
}

engine::PaintRecord FreeDc(HDC dc) {
    engine::PaintRecord record;
    if (DeviceContext* d = Dc(dc)) {
        record = d->record;
        Merge(painted[d->wnd], record);
        dcs.erase(dc);
    }
    return record;
}

} // namespace

HDC BeginPaint(HWND wnd, PAINTSTRUCT* paint) {
    HDC dc = NewDc(wnd);
    if (paint) {
        paint->hdc = dc;
        paint->fErase = FALSE;
        GetClientRect(wnd, &paint->rcPaint);
    }
    return dc;
}

void EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint) FreeDc(paint->hdc);
}

HGDIOBJ GetStockObject(int object) {
    return static_cast<HGDIOBJ>(kFirstStock + (object & 0xFF));
}

int FillRect(HDC dc, const RECT*, HBRUSH brush) {
    DeviceContext* d = Dc(dc);
    if (!d) return 0;
    d->record.filledLightGray = brush == GetStockObject(LTGRAY_BRUSH);
    return 1;
}

int SetBkMode(HDC dc, int mode) {
    DeviceContext* d = Dc(dc);
    if (!d) return 0;
    const int old = d->bkMode;
    d->bkMode = mode;
    d->record.transparentText = mode == TRANSPARENT;
    return old;
}

BOOL DrawIcon(HDC dc, int, int, HICON icon) {
    DeviceContext* d = Dc(dc);
    if (!d || !IconOfHandle(icon)) return FALSE;
    d->record.iconDrawn = true;
    return TRUE;
}

LRESULT DefWindowProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_ICONERASEBKGND) {
        if (DeviceContext* d = Dc(static_cast<HDC>(wParam))) d->record.iconErased = true;
        return 1;
    }
    return 0;
}

namespace engine {

PaintRecord PaintDialog(HWND dlg) {
    const DialogState* d = Dialog(dlg);
    if (!d) return {};
    painted.erase(dlg);
    if (d->iconic) {
        detail::CallDialogProc(dlg, WM_PAINT, 0, 0);
    } else {
        HDC dc = NewDc(dlg);
        detail::CallDialogProc(dlg, WM_ERASEBKGND, dc, 0);
        FreeDc(dc);
    }
    PaintRecord record = painted[dlg];
    painted.erase(dlg);
    return record;
}

PaintRecord ColorControl(HWND control) {
    const ControlState* c = Control(control);
    if (!c) return {};
    int type = CTLCOLOR_STATIC;
    switch (c->kind) {
    case ControlKind::Static:
    case ControlKind::Icon:
        type = CTLCOLOR_STATIC;
        break;
    case ControlKind::Edit:
        type = CTLCOLOR_EDIT;
        break;
    case ControlKind::Button:
        type = CTLCOLOR_BTN;
        break;
    case ControlKind::ComboBox:
        type = CTLCOLOR_LISTBOX;
        break;
    }
    const HWND dlg = c->dialog;
    HDC dc = NewDc(control);
    const LRESULT brush =
        detail::CallDialogProc(dlg, WM_CTLCOLOR, dc, MAKELONG(control, static_cast<WORD>(type)));
    PaintRecord record;
    if (DeviceContext* d = Dc(dc)) {
        record.transparentText = d->bkMode == TRANSPARENT;
        record.iconDrawn = d->record.iconDrawn;
    }
    record.filledLightGray = static_cast<HBRUSH>(brush) == GetStockObject(LTGRAY_BRUSH);
    dcs.erase(dc);
    return record;
}

namespace detail {
void ResetPaint() {
    dcs.clear();
    painted.clear();
    nextDc = kFirstDc;
}
} // namespace detail

} // namespace engine
