// The handler every dialog procedure falls back on: the light-gray look with transparent
// static texts, the program icon of a minimised window, and Cancel ending a dialog. A dialog
// that wants command 2 for itself must take it before passing messages on.
#include "notice/program.h"
#include "platform/dialog.h"
#include "platform/windef.h"
#include "ui/dialogs.h"

int16_t GRAYDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        // A minimised window has no client area of its own to paint: it shows the icon on
        // the default icon background. Otherwise the dialog paints its controls normally.
        if (!IsIconic(wnd)) return 0;
        PAINTSTRUCT paint;
        BeginPaint(wnd, &paint);
        DefWindowProc(wnd, WM_ICONERASEBKGND, paint.hdc, 0);
        DrawIcon(paint.hdc, 0, 0, appicon);
        EndPaint(wnd, &paint);
        return 1;
    }
    case WM_ERASEBKGND:
        if (!IsIconic(wnd)) {
            RECT rect;
            GetClientRect(wnd, &rect);
            FillRect(static_cast<HDC>(wParam), &rect,
                     static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
            SetWindowLong(wnd, DWL_MSGRESULT, 1);
        }
        return 1;
    case WM_CTLCOLOR:
        // Only static texts sit directly on the gray; edits, lists and buttons keep their
        // own colours.
        if (HIWORD(lParam) != CTLCOLOR_STATIC) return 0;
        SetBkMode(static_cast<HDC>(wParam), TRANSPARENT);
        return static_cast<int16_t>(GetStockObject(LTGRAY_BRUSH));
    case WM_QUERYDRAGICON:
        return static_cast<int16_t>(appicon);
    case WM_INITDIALOG:
        return 1;
    case WM_COMMAND:
        if (wParam != IDCANCEL) return 0;
        EndDialog(wnd, 0);
        return 1;
    default:
        return 0;
    }
}
