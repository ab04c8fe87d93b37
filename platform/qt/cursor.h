// The cursor the system asks for: the hourglass while a device operation runs, and back to
// the window's own cursor at its end. The hourglass is an application-wide override, so it
// shows over every window of the program, as the original platform's captured cursor did.
#pragma once

namespace qtview {

void ShowCursor(int cursorId); // IDC_WAIT: wait cursor; anything else: the normal cursors

} // namespace qtview
