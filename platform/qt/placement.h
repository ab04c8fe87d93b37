// Where the program's own windows appear: the file dialogs centred on the window that opened
// them, the help window beside it, each wholly on that window's screen. Qt would leave the
// place to the window manager, which often puts a new window at the screen's corner, far
// from where the person is looking.
#pragma once

#include <QRect>
#include <QWidget>

namespace qtview {

// `place` moved (not resized, unless it is larger) so that it lies on the screen of `near`.
QRect OnScreenOf(QRect place, const QWidget* near);

// Centres `window` on `owner` (on the screen when there is no owner) when it is shown.
void CentreWhenShown(QWidget* window, const QWidget* owner);

// `frame`, a window's outer rectangle with a title bar `titleHeight` high at its top, as it
// stays when a person can see and move it on the screens there are: its title bar visible
// over a third of its width and a third of its area on screen. Otherwise, or always when
// `whole`, it goes wholly onto the screen nearest to it, smaller if it is larger than that.
QRect ReachablePlace(QRect frame, int titleHeight, bool whole);

// A place of `size` right of `owner` where the screen has room, else left of it, else over
// its right part; on the screen in any case.
QRect BesideOf(const QWidget* owner, QSize size);

} // namespace qtview
