// The window's side of Message, the fault caret and the wait cursor (ui/window_face.h). The
// cursor, once off, is what the pointer would show where it stands, since nothing repaints it
// until the mouse moves.
#include "ui/window_face.h"

#include "jedec/map_reader.h"
#include "notice/main_controls.h"
#include "notice/message.h"
#include "platform/dialog.h"
#include "platform/messagebox.h"

namespace {

int TellInABox(HWND wnd, const char* text, const char* caption, unsigned flags) {
    // The icon bits choose the sound; flags without an icon give the default beep.
    MessageBeep(flags & 0xF0);
    return MessageBox(wnd, text, caption, flags);
}

void ShowWaitCursor(int on) {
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

} // namespace

void PutCaretAt(HWND wnd, int position) {
    SendDlgItemMessage(wnd, kEditor, EM_SETSEL, 0,
                       MAKELONG(static_cast<WORD>(position), static_cast<WORD>(position)));
    SendMessage(wnd, WM_NEXTDLGCTL, GetDlgItem(wnd, kEditor), 1);
}

void InstallWindowFace() {
    windowTeller = TellInABox;
    faultCaret = PutCaretAt;
    waitCursorHook = ShowWaitCursor;
}
