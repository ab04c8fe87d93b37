// The help window is a child window of the dialog that opened it: a modal dialog blocks
// every window but its own children, and the help is read while the main window waits.
#include "platform/qt/help_window.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <algorithm>

#include "platform/qt/placement.h"

namespace qtview {

namespace {

// Escape closes the help, as it closes every other window of the program.
class HelpBrowser : public QTextBrowser {
  public:
    using QTextBrowser::QTextBrowser;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QTextBrowser::keyPressEvent(event);
    }
};

} // namespace

QTextBrowser* ShowHelpWindow(const QString& path, QWidget* owner) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    file.close();
    static QPointer<QTextBrowser> open;
    const QUrl page = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (open) {
        if (open->source() != page) open->setSource(page);
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* browser = new HelpBrowser(owner);
    open = browser;
    browser->setObjectName(QStringLiteral("helpwindow"));
    browser->setWindowFlags(Qt::Window);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setOpenExternalLinks(true);
    browser->setSource(page);
    const QString title = browser->documentTitle();
    browser->setWindowTitle(QStringLiteral("Help - ") +
                            (title.isEmpty() ? QFileInfo(path).fileName() : title));
    // Beside the owner, so that the window it explains stays in sight, narrower if that is
    // what fits there (a page still reads well at 400 pixels), and wholly on its screen.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    QSize size(std::min(640, room.width() * 9 / 10), std::min(560, room.height() * 8 / 10));
    if (owner) {
        const QRect frame = owner->frameGeometry();
        const int beside = std::max(room.right() - frame.right(), frame.left() - room.left()) -
                           (frame.width() - owner->width());
        if (beside >= 400) size.setWidth(std::min(size.width(), beside));
    }
    // The window manager adds the same frame to this window as to its owner's.
    const QSize frame = owner ? owner->frameGeometry().size() - owner->geometry().size() : QSize();
    browser->resize(size);
    browser->move(BesideOf(owner, size + frame).topLeft()); // a window's place is its frame's
    browser->show();
    browser->raise();
    browser->activateWindow();
    return browser;
}

} // namespace qtview
