// One override at most: the system sets the wait cursor once per power-up and clears it once
// per power-down, but a second set must not stack a second override that is never removed.
#include "platform/qt/cursor.h"

#include <QApplication>
#include <QCursor>

#include "platform/windef.h"

namespace qtview {

namespace {
bool waiting = false;
}

void ShowCursor(int cursorId) {
    if (cursorId == IDC_WAIT) {
        if (!waiting) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        waiting = true;
    } else if (waiting) {
        QApplication::restoreOverrideCursor();
        waiting = false;
    }
}

} // namespace qtview
