// The help window is a child window of the dialog that opened it: a modal dialog blocks
// every window but its own children, and the help is read while the main window waits.
#include "platform/qt/help_window.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <algorithm>

namespace qtview {

QTextBrowser* ShowHelpWindow(const QString& path, QWidget* owner) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    file.close();
    auto* browser = new QTextBrowser(owner);
    browser->setObjectName(QStringLiteral("helpwindow"));
    browser->setWindowFlags(Qt::Window);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    const QString title = browser->documentTitle();
    browser->setWindowTitle(QStringLiteral("Help - ") +
                            (title.isEmpty() ? QFileInfo(path).fileName() : title));
    // Beside the owner and wholly on its screen, however small the screen.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    QRect place(0, 0, std::min(640, room.width() * 9 / 10), std::min(560, room.height() * 8 / 10));
    place.moveCenter(owner ? owner->frameGeometry().center() : room.center());
    place.moveLeft(std::clamp(place.left(), room.left(), room.right() - place.width()));
    place.moveTop(std::clamp(place.top(), room.top(), room.bottom() - place.height()));
    browser->setGeometry(place);
    browser->show();
    browser->raise();
    browser->activateWindow();
    return browser;
}

} // namespace qtview
