// Hands a file to the desktop's opener (xdg-open) and watches what becomes of it. A desktop
// may have the opener but no program for a web page, and then the opener fails after the
// program has long gone on; a help page must be shown all the same, so a page the opener
// cannot start, that it fails on, or that it has not shown within a few seconds opens in the
// program's own help window, and the status line says why.
#pragma once

#include <QString>

namespace qtview {

// Starts the opener on `path`; when it cannot be started, a web page is shown in the help
// window instead. False when neither could be done.
bool OpenWithDesktop(const QString& path);

// The program run as the opener, `xdg-open` unless set (a test gives one that fails).
void SetDesktopOpener(const QString& program);

} // namespace qtview
