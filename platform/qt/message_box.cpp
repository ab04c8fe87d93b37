// A message box leaves only by one of its buttons. Escape and the close box count as the
// button the original platform gave them: Cancel where there is one, OK in a box with OK
// alone, and nothing in a Yes/No box, which therefore has no close box either, unless the box
// makes No its default (a question that erases or locks a chip): then Escape answers No too. A box is never
// narrower than its caption needs, so a short text does not cut the caption off.
#include "platform/qt/message_box.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <utility>
#include <vector>

namespace qtview {

namespace {

// Qt would take No as the escape button of a Yes/No box; the original platform ignored Escape.
class SwallowEscape : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        return false;
    }
};

} // namespace

int CaptionWidth(const QString& caption, const QFont& font) {
    // The title bar's font is the window manager's, commonly bold; beside the text it holds
    // the window icon and up to three buttons.
    QFont title(font);
    title.setBold(true);
    constexpr int kTitleBarExtras = 140;
    return QFontMetrics(title).horizontalAdvance(caption) + kTitleBarExtras;
}

int RunMessageBox(QWidget* owner, const char* text, const char* caption, UINT flags,
                  const QString& details) {
    QMessageBox box(owner);
    box.setObjectName(QStringLiteral("messagebox"));
    box.setWindowTitle(QString::fromLatin1(caption ? caption : ""));
    box.setText(QString::fromLatin1(text ? text : ""));
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty()) box.setDetailedText(details);
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }

    using B = QMessageBox::StandardButton;
    std::vector<std::pair<B, int>> buttons;
    B escape = B::NoButton;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}};
        escape = B::Cancel;
        break;
    case 0x0002: // MB_ABORTRETRYIGNORE
        buttons = {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}};
        escape = B::Cancel;
        break;
    case MB_YESNO:
        buttons = {{B::Yes, IDYES}, {B::No, IDNO}};
        break;
    case 0x0005: // MB_RETRYCANCEL
        buttons = {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}};
        escape = B::Cancel;
        break;
    default:
        buttons = {{B::Ok, IDOK}};
        escape = B::Ok;
        break;
    }
    for (auto& [button, id] : buttons)
        box.addButton(button);
    const bool secondIsDefault = (flags & MB_DEFMASK) == MB_DEFBUTTON2 && buttons.size() > 1;
    box.setDefaultButton(buttons[secondIsDefault ? 1 : 0].first);
    if (secondIsDefault && (flags & MB_TYPEMASK) == MB_YESNO) escape = B::No;
    if (escape != B::NoButton)
        box.setEscapeButton(box.button(escape));
    else
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle(), box.font()), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    SwallowEscape swallow;
    if (escape == B::NoButton) box.installEventFilter(&swallow);

    for (;;) {
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        for (auto& [button, id] : buttons)
            if (clicked && clicked == box.button(button)) return id;
    }
}

} // namespace qtview
