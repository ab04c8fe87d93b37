// Control widgets. A widget's own signals are forwarded only when a person caused them: every
// change that comes from the engine is applied under `syncing_`, so mirroring never echoes
// back as a second action. Texts cross as Latin-1, one byte per character.
#include "platform/qt/control_widgets.h"

#include <QAbstractItemView>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdlib>

#include "platform/dialog.h"
#include "platform/qt/dialog_font.h"
#include "platform/qt/edit_text.h"
#include "platform/qt/icon_image.h"

namespace qtview {

namespace {

const char* KindName(ControlKind kind) {
    switch (kind) {
    case ControlKind::Static:
        return "static";
    case ControlKind::Button:
        return "button";
    case ControlKind::ComboBox:
        return "combobox";
    case ControlKind::Edit:
        return "edit";
    case ControlKind::Icon:
        return "icon";
    }
    return "static";
}

QRect RectOf(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// Still there and still open: a dialog procedure may end the dialog while reacting.
bool StillOpen(HWND dialog, HWND control) {
    const engine::DialogState* d = engine::Dialog(dialog);
    return d && !d->ended && engine::Control(control);
}

void Mark(QWidget* w, const engine::ControlState& state) {
    w->setObjectName(QStringLiteral("control-%1").arg(state.id));
    w->setProperty("controlId", static_cast<int>(state.id));
    w->setProperty("controlHandle", static_cast<int>(state.hwnd));
    w->setProperty("controlKind", QString::fromLatin1(KindName(state.kind)));
    w->setFocusPolicy((state.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
}

bool HasDefaultButton(HWND dialog) {
    const engine::DialogState* d = engine::Dialog(dialog);
    if (!d) return false;
    for (HWND h : d->controls) {
        const engine::ControlState* c = engine::Control(h);
        if (c && c->kind == ControlKind::Button && (c->style & 0x0F) == BS_DEFPUSHBUTTON)
            return true;
    }
    return false;
}

} // namespace

void ControlView::SyncCommon(const engine::ControlState& state) {
    QWidget* w = widget();
    if (w->geometry() != RectOf(state.rect)) w->setGeometry(RectOf(state.rect));
    w->setEnabled(state.enabled);
    w->setVisible(state.visible);
}

ControlView* ControlViewOf(QWidget* widget) {
    return dynamic_cast<ControlView*>(widget);
}

ControlView* CreateControlView(const engine::ControlState& state, QWidget* parent) {
    ControlView* view = nullptr;
    switch (state.kind) {
    case ControlKind::Static:
        view = new StaticText(state, parent);
        break;
    case ControlKind::Icon:
        view = new IconControl(state, parent);
        break;
    case ControlKind::Button:
        view = new PushButton(state, parent);
        break;
    case ControlKind::ComboBox:
        view = new DropDownList(state, parent);
        break;
    case ControlKind::Edit:
        if (state.style & ES_MULTILINE)
            view = new TextEditor(state, parent);
        else
            view = new LineEdit(state, parent);
        break;
    }
    Mark(view->widget(), state);
    view->Sync(state);
    return view;
}

// --- static text -----------------------------------------------------------------------------

StaticText::StaticText(const engine::ControlState& state, QWidget* parent)
    : QLabel(parent), ControlView(state.dialog, state.hwnd, state.id) {
    setTextFormat(Qt::PlainText);
    // Static texts wrap at word boundaries, as on the original platform, where the control
    // has room for a second line. A one-line text that the stand-in font makes too wide for
    // its control ends in an ellipsis at the dialog's size (see paintEvent), rather than
    // wrapping into a line nobody can see or shrinking below the size of its neighbours.
    const int height = state.rect.bottom - state.rect.top;
    setWordWrap(height >= 2 * fontMetrics().lineSpacing());
    setMargin(0);
    setIndent(0);
    Qt::Alignment horizontal = (state.style & 0x0F) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
}

void StaticText::Sync(const engine::ControlState& state) {
    syncing_ = true;
    QString shown =
        QString::fromLatin1(state.text.data(), static_cast<qsizetype>(state.text.size()));
    if (text() != shown) setText(shown);
    SyncCommon(state);
    // The whole text stays at hand where the control cuts it.
    setToolTip(Elided() ? shown : QString());
    syncing_ = false;
}

int StaticText::Room() const {
    int room = width();
    if (wordWrap() || !(alignment() & Qt::AlignLeft) || !parentWidget()) return room;
    // The original face is narrower than its stand-ins, so a text the template made just fit
    // before a field runs up to (or under) that field here.
    constexpr int kGapToField = 5;
    for (QObject* child : parentWidget()->children()) {
        auto* other = qobject_cast<QWidget*>(child);
        if (!other || other == this || other->isHidden() || !ControlViewOf(other)) continue;
        const QRect box = other->geometry();
        if (box.left() > x() && box.left() < x() + width() && box.top() <= geometry().bottom() &&
            box.bottom() >= y())
            room = std::min(room, box.left() - x() - kGapToField);
    }
    return std::max(room, 0);
}

QFont StaticText::ShownFont() const {
    const int room = Room();
    const int advance = fontMetrics().horizontalAdvance(text());
    // Only a label that fits its own box but runs into its field is narrowed; a text too long
    // for its box keeps the dialog font and ends in an ellipsis.
    if (wordWrap() || advance <= room || advance > width()) return font();
    // A face's condensed cut (or Qt's stretch of it) narrows the letters a few percent at the
    // same height; the widths do not shrink evenly with the factor, so each one is measured.
    constexpr int kNarrowest = 80;
    for (int stretch = 99; stretch >= kNarrowest; --stretch) {
        QFont narrow = font();
        narrow.setStretch(stretch);
        if (QFontMetrics(narrow).horizontalAdvance(text()) <= room) return narrow;
    }
    return font();
}

bool StaticText::Elided() const {
    return !wordWrap() && QFontMetrics(ShownFont()).horizontalAdvance(text()) > Room();
}

void StaticText::paintEvent(QPaintEvent* event) {
    const QFont shownFont = ShownFont();
    const bool elided = Elided();
    if (!elided && shownFont == font()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(shownFont);
    const QString shown =
        elided ? painter.fontMetrics().elidedText(text(), Qt::ElideRight, Room()) : text();
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

// --- icon ------------------------------------------------------------------------------------

IconControl::IconControl(const engine::ControlState& state, QWidget* parent)
    : QLabel(parent), ControlView(state.dialog, state.hwnd, state.id) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
}

void IconControl::Sync(const engine::ControlState& state) {
    syncing_ = true;
    const IconTemplate* icon = FindIcon(std::atoi(state.text.c_str()));
    if (icon) setPixmap(QPixmap::fromImage(IconImage(*icon)));
    SyncCommon(state);
    syncing_ = false;
}

// --- push button -----------------------------------------------------------------------------

PushButton::PushButton(const engine::ControlState& state, QWidget* parent)
    : QPushButton(parent), ControlView(state.dialog, state.hwnd, state.id) {
    // In a dialog with a default button, a focused button is the default while it has the
    // focus, so only one button is ever marked; a dialog without one gets none, since Qt
    // would make its first button the default.
    setAutoDefault(HasDefaultButton(state.dialog));
    setDefault((state.style & 0x0F) == BS_DEFPUSHBUTTON);
    connect(this, &QPushButton::clicked, this, [this] {
        if (!syncing_) engine::UserClick(dialog(), id());
    });
}

void PushButton::keyPressEvent(QKeyEvent* event) {
    // Enter on a focused button presses that button, as on the original platform.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PushButton::Sync(const engine::ControlState& state) {
    syncing_ = true;
    QString shown =
        QString::fromLatin1(state.text.data(), static_cast<qsizetype>(state.text.size()));
    if (text() != shown) setText(shown);
    SyncCommon(state);
    syncing_ = false;
}

// --- drop-down list --------------------------------------------------------------------------

DropDownList::DropDownList(const engine::ControlState& state, QWidget* parent)
    : QComboBox(parent), ControlView(state.dialog, state.hwnd, state.id) {
    setEditable(false);
    // The template's height is that of the opened list; the closed box is one line high.
    int listHeight = state.rect.bottom - state.rect.top - sizeHint().height();
    int itemHeight = std::max(1, fontMetrics().height() + 2);
    setMaxVisibleItems(std::max(1, listHeight / itemHeight));
    if (state.style & CBS_DISABLENOSCROLL)
        view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!syncing_) engine::UserSelect(dialog(), id(), index);
    });
}

void DropDownList::Sync(const engine::ControlState& state) {
    syncing_ = true;
    bool same = count() == static_cast<int>(state.items.size());
    for (int i = 0; same && i < count(); ++i)
        same =
            itemText(i) == QString::fromLatin1(state.items[static_cast<size_t>(i)].first.c_str());
    if (!same) {
        clear();
        for (const auto& item : state.items)
            addItem(QString::fromLatin1(item.first.c_str()));
    }
    if (currentIndex() != state.selection) setCurrentIndex(state.selection);
    SyncCommon(state);
    QRect closed(state.rect.left, state.rect.top, state.rect.right - state.rect.left,
                 sizeHint().height());
    if (geometry() != closed) setGeometry(closed);
    syncing_ = false;
}

// --- single-line edit ------------------------------------------------------------------------

LineEdit::LineEdit(const engine::ControlState& state, QWidget* parent)
    : QLineEdit(parent), ControlView(state.dialog, state.hwnd, state.id) {
    setTextMargins(0, 0, 0, 0);
    connect(this, &QLineEdit::textEdited, this, &LineEdit::Typed);
    connect(this, &QLineEdit::selectionChanged, this, &LineEdit::Selected);
    connect(this, &QLineEdit::cursorPositionChanged, this, [this](int, int) { Selected(); });
}

void LineEdit::Typed(const QString& shown) {
    if (syncing_) return;
    std::string bytes = ApplyWidgetText(bytes_, shown, false);
    const int start = selectionStart() >= 0 ? selectionStart() : cursorPosition();
    const int end = selectionStart() >= 0 ? selectionStart() + selectionLength() : start;
    // The engine takes the text (upper-cased where the control says so) and puts the caret
    // at its end; the person's caret stays where it is.
    selStart_ = start;
    selEnd_ = end;
    typing_ = true;
    engine::UserType(dialog(), id(), bytes);
    typing_ = false;
    if (StillOpen(dialog(), control())) engine::UserSetSelection(dialog(), id(), start, end);
}

void LineEdit::Selected() {
    if (syncing_ || typing_) return;
    const int start = selectionStart() >= 0 ? selectionStart() : cursorPosition();
    const int end = selectionStart() >= 0 ? selectionStart() + selectionLength() : start;
    if (start == selStart_ && end == selEnd_) return;
    selStart_ = start;
    selEnd_ = end;
    if (StillOpen(dialog(), control())) engine::UserSetSelection(dialog(), id(), start, end);
}

void LineEdit::Sync(const engine::ControlState& state) {
    syncing_ = true;
    bool newText = false;
    if (state.text != bytes_ || text() != WidgetText(state.text, false)) {
        bytes_ = state.text;
        int caret = cursorPosition();
        setText(WidgetText(bytes_, false));
        newText = true;
        if (typing_) setCursorPosition(std::min(caret, static_cast<int>(text().size())));
    }
    if (!typing_ && (newText || state.selStart != selStart_ || state.selEnd != selEnd_)) {
        selStart_ = state.selStart;
        selEnd_ = state.selEnd;
        setSelection(selStart_, selEnd_ - selStart_);
    }
    SyncCommon(state);
    syncing_ = false;
}

// --- multi-line edit -------------------------------------------------------------------------

TextEditor::TextEditor(const engine::ControlState& state, QWidget* parent)
    : QPlainTextEdit(parent), ControlView(state.dialog, state.hwnd, state.id) {
    setTabChangesFocus(true); // Tab moves to the next control, as in any dialog
    setLineWrapMode((state.style & WS_HSCROLL) ? QPlainTextEdit::NoWrap
                                               : QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy((state.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                            : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((state.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                          : Qt::ScrollBarAlwaysOff);
    setFrameShape((state.style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    setFont(FixedPitchFont(parent ? QFontInfo(parent->font()).pointSize() : 8));
    connect(this, &QPlainTextEdit::textChanged, this, &TextEditor::Typed);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TextEditor::Selected);
    connect(this, &QPlainTextEdit::selectionChanged, this, &TextEditor::Selected);
}

void TextEditor::Typed() {
    if (syncing_) return;
    std::string bytes = ApplyWidgetText(bytes_, document()->toRawText(), true);
    if (bytes == bytes_) return;
    typing_ = true;
    bytes_ = bytes;
    engine::UserType(dialog(), id(), bytes);
    typing_ = false;
    if (!StillOpen(dialog(), control())) return;
    selStart_ = selEnd_ = -1;
    Selected();
}

void TextEditor::Selected() {
    if (syncing_ || typing_) return;
    QTextCursor cursor = textCursor();
    int a = WidgetToByte(bytes_, cursor.anchor()), b = WidgetToByte(bytes_, cursor.position());
    const int start = std::min(a, b), end = std::max(a, b);
    if (start == selStart_ && end == selEnd_) return;
    selStart_ = start;
    selEnd_ = end;
    if (StillOpen(dialog(), control())) engine::UserSetSelection(dialog(), id(), start, end);
}

void TextEditor::Sync(const engine::ControlState& state) {
    syncing_ = true;
    bool newText = false;
    if (state.text != bytes_) {
        bytes_ = state.text;
        QString shown = WidgetText(bytes_, true);
        QString current = document()->toRawText();
        current.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        if (current != shown) {
            setPlainText(shown);
            newText = true;
        }
    }
    if (!typing_ && (newText || state.selStart != selStart_ || state.selEnd != selEnd_)) {
        selStart_ = state.selStart;
        selEnd_ = state.selEnd;
        // The caret goes to the end of the selection, as EM_SETSEL leaves it.
        QTextCursor cursor(document());
        cursor.setPosition(ByteToWidget(bytes_, selStart_));
        cursor.setPosition(ByteToWidget(bytes_, selEnd_), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        ensureCursorVisible();
    }
    SyncCommon(state);
    syncing_ = false;
}

} // namespace qtview
