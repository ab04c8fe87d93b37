// The hourglass that shows while a device operation has the board powered. Turning it off
// restores what the pointer would show where it stands, since nothing repaints the cursor
// until the mouse moves.
#include "notice/message.h"
#include "platform/dialog.h"

void WaitCursor(int on) {
    if (on) {
        SetCursor(LoadCursor(0, IDC_WAIT));
        return;
    }
    POINT where;
    GetCursorPos(&where);
    HWND under = WindowFromPoint(where);
    HCURSOR cursor = under ? static_cast<HCURSOR>(GetClassWord(under, GCW_HCURSOR)) : 0;
    SetCursor(cursor ? cursor : LoadCursor(0, IDC_ARROW));
}
