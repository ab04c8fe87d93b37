// The help page in a window of the program's own, for a desktop that has no program to open
// a web page with. Qt's rich text shows simple HTML only (no scripts, little CSS), which is
// enough for the program's one help page.
#pragma once

#include <QString>
#include <QTextBrowser>
#include <QWidget>

namespace qtview {

// Opens the page at `path` in a window that stands beside `owner` (which may be null) and
// stays usable while the owner waits for input; it goes when the person closes it or the
// owner goes. Null when the file cannot be read. There is one help window: asked again, the
// open one shows the page and comes to the front.
QTextBrowser* ShowHelpWindow(const QString& path, QWidget* owner);

} // namespace qtview
