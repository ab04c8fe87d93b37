// The wait cursor's one entry: the system turns it on at power-up and off at power-down, and
// the window, when there is one, has installed what that shows.
#include "notice/message.h"

CURSORPROC waitCursorHook;

void WaitCursor(int on) {
    if (waitCursorHook != nullptr) waitCursorHook(on);
}
