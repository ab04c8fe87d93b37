// Window rectangles, placement and sizing. A dialog keeps its normal rectangle in screen
// coordinates even while iconic or zoomed, so the placement written on the way out is the
// restored one. Without a view there is no frame: client size equals window size until a
// view reports otherwise, and later size changes keep whatever difference the view set.
#include "platform/dialog.h"
#include "platform/engine_internal.h"

namespace engine::detail {
namespace {

int16_t Width(const RECT& r) {
    return static_cast<int16_t>(r.right - r.left);
}
int16_t Height(const RECT& r) {
    return static_cast<int16_t>(r.bottom - r.top);
}

RECT Rect(int x, int y, int width, int height) {
    return RECT{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + width),
                static_cast<int16_t>(y + height)};
}

// The screen position of a window's client origin.
bool ClientOrigin(HWND wnd, int* x, int* y) {
    if (const ControlState* c = FindControl(wnd)) {
        const DialogRecord* r = FindDialog(c->dialog);
        if (!r) return false;
        *x = r->state.window.left + c->rect.left;
        *y = r->state.window.top + c->rect.top;
        return true;
    }
    if (const DialogRecord* r = FindDialog(wnd)) {
        *x = r->state.window.left;
        *y = r->state.window.top;
        return true;
    }
    return false;
}

void SendSize(HWND dlg, WPARAM sizeType) {
    const DialogRecord* r = FindDialog(dlg);
    if (!r) return;
    const RECT c = r->state.client;
    NotifyDialogChanged(dlg);
    CallDialogProc(dlg, WM_SIZE, sizeType,
                   MAKELONG(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
}

} // namespace

void ApplySize(HWND dlg, int clientWidth, int clientHeight, WPARAM sizeType) {
    DialogRecord* r = FindDialog(dlg);
    if (!r) return;
    DialogState& d = r->state;
    const bool normal = !d.iconic && !d.zoomed;
    if (normal && sizeType != SIZE_RESTORED) {
        r->normalClientWidth = d.client.right;
        r->normalClientHeight = d.client.bottom;
    }
    if (sizeType == SIZE_MINIMIZED) {
        d.iconic = true;
        d.zoomed = false;
        d.client = Rect(0, 0, 0, 0);
    } else if (sizeType == SIZE_MAXIMIZED) {
        d.iconic = false;
        d.zoomed = true;
        d.client = Rect(0, 0, clientWidth, clientHeight);
    } else {
        if (normal) {
            d.window.right = static_cast<int16_t>(d.window.right + clientWidth - d.client.right);
            d.window.bottom =
                static_cast<int16_t>(d.window.bottom + clientHeight - d.client.bottom);
        }
        d.iconic = d.zoomed = false;
        d.client = Rect(0, 0, clientWidth, clientHeight);
    }
    SendSize(dlg, sizeType);
}

} // namespace engine::detail

using namespace engine;
using namespace engine::detail;

void GetClientRect(HWND wnd, RECT* rect) {
    if (!rect) return;
    *rect = RECT{};
    if (const ControlState* c = FindControl(wnd))
        *rect = Rect(0, 0, Width(c->rect), Height(c->rect));
    else if (const DialogRecord* r = FindDialog(wnd))
        *rect = r->state.client;
}

void GetWindowRect(HWND wnd, RECT* rect) {
    if (!rect) return;
    *rect = RECT{};
    if (const ControlState* c = FindControl(wnd)) {
        int x = 0, y = 0;
        if (ClientOrigin(wnd, &x, &y)) *rect = Rect(x, y, Width(c->rect), Height(c->rect));
    } else if (const DialogRecord* r = FindDialog(wnd)) {
        *rect = r->state.window;
    }
}

void ScreenToClient(HWND wnd, POINT* point) {
    int x = 0, y = 0;
    if (!point || !ClientOrigin(wnd, &x, &y)) return;
    point->x = static_cast<int16_t>(point->x - x);
    point->y = static_cast<int16_t>(point->y - y);
}

BOOL MoveWindow(HWND wnd, int x, int y, int width, int height, BOOL) {
    if (ControlState* c = FindControl(wnd)) {
        c->rect = Rect(x, y, width, height);
        NotifyControlChanged(wnd);
        return TRUE;
    }
    DialogRecord* r = FindDialog(wnd);
    if (!r) return FALSE;
    DialogState& d = r->state;
    const int dw = width - Width(d.window), dh = height - Height(d.window);
    d.window = Rect(x, y, width, height);
    if (d.iconic || d.zoomed) {
        // Only the normal rectangle moves; the client of the restored window follows it.
        r->normalClientWidth = static_cast<int16_t>(r->normalClientWidth + dw);
        r->normalClientHeight = static_cast<int16_t>(r->normalClientHeight + dh);
        NotifyDialogChanged(wnd);
        return TRUE;
    }
    if (dw == 0 && dh == 0) {
        NotifyDialogChanged(wnd);
        return TRUE;
    }
    d.client = Rect(0, 0, d.client.right + dw, d.client.bottom + dh);
    SendSize(wnd, SIZE_RESTORED);
    return TRUE;
}

BOOL GetWindowPlacement(HWND wnd, WINDOWPLACEMENT* placement) {
    if (!placement) return FALSE;
    if (const ControlState* c = FindControl(wnd)) {
        *placement = WINDOWPLACEMENT{sizeof(WINDOWPLACEMENT),
                                     0,
                                     static_cast<UINT>(c->visible ? SW_SHOWNORMAL : SW_HIDE),
                                     POINT{-1, -1},
                                     POINT{-1, -1},
                                     c->rect};
        return TRUE;
    }
    const DialogRecord* r = FindDialog(wnd);
    if (!r) return FALSE;
    const DialogState& d = r->state;
    const int show = d.iconic ? SW_SHOWMINIMIZED : d.zoomed ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    *placement =
        WINDOWPLACEMENT{sizeof(WINDOWPLACEMENT), 0,       static_cast<UINT>(show), POINT{-1, -1},
                        POINT{-1, -1},           d.window};
    return TRUE;
}

BOOL IsIconic(HWND wnd) {
    const DialogRecord* r = FindDialog(wnd);
    return r && r->state.iconic ? TRUE : FALSE;
}

BOOL IsZoomed(HWND wnd) {
    const DialogRecord* r = FindDialog(wnd);
    return r && r->state.zoomed ? TRUE : FALSE;
}

LONG SetWindowLong(HWND wnd, int index, LONG value) {
    DialogRecord* r = FindDialog(wnd);
    if (!r || index != DWL_MSGRESULT) return 0;
    const LONG old = r->state.msgResult;
    r->state.msgResult = value;
    return old;
}

namespace engine {

void UserMoveWindow(HWND dlg, const RECT& window) {
    const DialogRecord* r = FindDialog(dlg);
    if (!r || r->state.ended) {
        State().ignoredActions.push_back("move: the dialog is not open");
        return;
    }
    ::MoveWindow(dlg, window.left, window.top, window.right - window.left,
                 window.bottom - window.top, TRUE);
}

void UserResize(HWND dlg, int clientWidth, int clientHeight, WPARAM sizeType) {
    const DialogRecord* r = FindDialog(dlg);
    if (!r || r->state.ended) {
        State().ignoredActions.push_back("resize: the dialog is not open");
        return;
    }
    ApplySize(dlg, clientWidth, clientHeight, sizeType);
}

} // namespace engine
