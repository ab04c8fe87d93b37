// The dialog window. Geometry flows both ways: the engine's rectangle is applied under
// `applying_`, and Qt's move, resize and state events report what the person or the window
// manager did. A maximised or minimised window reports its normal rectangle, so the engine
// keeps the place the window returns to.
#include "platform/qt/dialog_window.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QWindow>
#include <map>

#include "platform/dialog.h"
#include "platform/progress.h"
#include "platform/qt/icon_image.h"
#include "platform/qt/look.h"
#include "platform/qt/operation_view.h"
#include "platform/qt/placement.h"

namespace qtview {

namespace {

std::map<HWND, DialogWindow*>& Windows() {
    static std::map<HWND, DialogWindow*> windows;
    return windows;
}

RECT RectOf(const QRect& r) {
    return RECT{static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                static_cast<int16_t>(r.x() + r.width()), static_cast<int16_t>(r.y() + r.height())};
}
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

Qt::WindowFlags FlagsOf(DWORD style, bool owned) {
    Qt::WindowFlags flags = owned ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint;
    if (style & WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    if (!(style & WS_THICKFRAME)) flags |= Qt::MSWindowsFixedSizeDialogHint;
    return flags;
}

} // namespace

DialogWindow* WindowOf(HWND dlg) {
    auto it = Windows().find(dlg);
    return it == Windows().end() ? nullptr : it->second;
}

DialogWindow* TopWindow() {
    std::vector<HWND> open = engine::OpenDialogs();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (DialogWindow* w = WindowOf(*it)) return w;
    return nullptr;
}

void ForgetAllWindows() {
    // Walk a copy: each Destroyed() erases its own entry from the list.
    const std::map<HWND, DialogWindow*> windows = Windows();
    Windows().clear();
    for (auto& [dlg, window] : windows)
        window->Destroyed();
}

DialogWindow::DialogWindow(HWND dlg, QWidget* owner, const QFont& font)
    : QDialog(owner), dlg_(dlg) {
    const engine::DialogState* d = engine::Dialog(dlg);
    Windows()[dlg] = this;
    setObjectName(QStringLiteral("dialog-%1").arg(d->tpl->id));
    setProperty("dialogHandle", static_cast<int>(dlg));
    setProperty("templateId", d->tpl->id);
    setFont(font);
    setWindowFlags(FlagsOf(d->tpl->style, owner != nullptr));
    setSizeGripEnabled(false);
    setModal(true);
    resizable_ = (d->tpl->style & WS_THICKFRAME) != 0;

    if (d->tpl->menu) BuildMenu(d->tpl->menu);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    if (d->tpl->menu) BuildStatusLine();
    if (resizable_) {
        // Smaller than its template, a window would clip the controls, which never move.
        const RECT tpl = engine::DialogUnitsToPixels(0, 0, d->tpl->cx, d->tpl->cy);
        setMinimumSize(tpl.right - tpl.left, tpl.bottom - tpl.top + MenuHeight() + StatusHeight());
    }
    for (HWND h : d->controls)
        if (const engine::ControlState* c = engine::Control(h))
            controls_.push_back(CreateControlView(*c, client_));

    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusChanged(now); });
    SyncDialog();
}

DialogWindow::~DialogWindow() {
    auto it = Windows().find(dlg_);
    if (it != Windows().end() && it->second == this) Windows().erase(it);
}

void DialogWindow::BuildMenu(int menuId) {
    const MenuTemplate* tpl = FindMenu(menuId);
    if (!tpl) return;
    menu_ = new QMenuBar(this);
    menu_->setObjectName(QStringLiteral("menubar"));
    menu_->setNativeMenuBar(false); // the menu belongs to the window, above its client area
    std::map<std::string, QMenu*> popups;
    for (const MenuItemTemplate& item : tpl->items) {
        std::string name = item.popup ? item.popup : "";
        QMenu*& popup = popups[name];
        if (!popup) {
            popup = menu_->addMenu(QString::fromLatin1(name.c_str()));
            popup->setObjectName(QStringLiteral("menu-") + QString::fromLatin1(name.c_str()));
        }
        if (!item.text) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(QString::fromLatin1(item.text));
        const int command = item.command;
        action->setProperty("command", command);
        if (item.keys) {
            action->setShortcut(QKeySequence(QString::fromLatin1(item.keys)));
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this, [this, command] {
            engine::UserMenu(dlg_, command);
            CheckEnded();
        });
    }
}

void DialogWindow::BuildStatusLine() {
    status_ = new QWidget(this);
    status_->setObjectName(QStringLiteral("statusline"));
    auto* row = new QHBoxLayout(status_);
    row->setContentsMargins(4, 1, 4, 1);
    statusText_ = new QLabel(status_);
    statusText_->setObjectName(QStringLiteral("statustext"));
    statusText_->setTextFormat(Qt::PlainText);
    // A long note must not widen the window: the label gives way, and shows it whole as its
    // tool tip.
    statusText_->setMinimumWidth(1);
    statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar_ = new QProgressBar(status_);
    statusBar_->setObjectName(QStringLiteral("statusbar"));
    statusBar_->setTextVisible(false);
    statusBar_->setMaximumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 14);
    statusBar_->hide();
    // Stops the running operation; shown only while one runs (platform/qt/operation_view.h).
    statusCancel_ = new QToolButton(status_);
    statusCancel_->setObjectName(QStringLiteral("statuscancel"));
    statusCancel_->setText(QStringLiteral("Cancel"));
    statusCancel_->setToolTip(QStringLiteral("Stop the operation and power the board down (Esc)"));
    statusCancel_->setFocusPolicy(Qt::NoFocus);
    statusCancel_->hide();
    connect(statusCancel_, &QToolButton::clicked, this, [] { CancelOperation(); });
    row->addWidget(statusText_, 1);
    row->addWidget(statusBar_);
    row->addWidget(statusCancel_);
    // The bar's and the button's height is kept when they show, so the status line never
    // jumps.
    status_->setFixedHeight(std::max({statusText_->sizeHint().height(),
                                      statusBar_->sizeHint().height(),
                                      statusCancel_->sizeHint().height()}) +
                            2);
    ShowStatus(StatusMessage().isEmpty() ? StatusNote() : StatusMessage(), 0, 0);
}

void DialogWindow::ShowStatus(const QString& text, int done, int total) {
    if (!status_) return;
    if (statusText_->text() != text) {
        statusText_->setText(text);
        statusText_->setToolTip(text);
        // A screen reader hears the status line as it changes (the bar tells its own value).
        QAccessibleEvent changed(statusText_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    if (total > 0) {
        statusBar_->setRange(0, total);
        statusBar_->setValue(std::clamp(done, 0, total));
    }
    statusBar_->setVisible(total > 0);
}

int DialogWindow::MenuHeight() const {
    return menu_ ? menu_->sizeHint().height() : 0;
}

int DialogWindow::StatusHeight() const {
    return status_ ? status_->height() : 0;
}

void DialogWindow::LayOut() {
    const int m = MenuHeight(), s = StatusHeight();
    if (menu_) menu_->setGeometry(0, 0, width(), m);
    client_->setGeometry(0, m, width(), std::max(0, height() - m - s));
    if (status_) status_->setGeometry(0, std::max(m, height() - s), width(), s);
}

QRect DialogWindow::ClientOnScreen(const QRect& windowGeometry) const {
    const int m = MenuHeight(), s = StatusHeight();
    return QRect(windowGeometry.x(), windowGeometry.y() + m, windowGeometry.width(),
                 std::max(0, windowGeometry.height() - m - s));
}

ControlView* DialogWindow::control(HWND control) const {
    for (ControlView* v : controls_)
        if (v->control() == control) return v;
    return nullptr;
}

ControlView* DialogWindow::controlById(int id) const {
    for (ControlView* v : controls_)
        if (v->id() == id) return v;
    return nullptr;
}

void DialogWindow::SyncControl(HWND control) {
    const engine::ControlState* state = engine::Control(control);
    ControlView* view = this->control(control);
    if (state && view) view->Sync(*state);
}

bool DialogWindow::Ended() const {
    const engine::DialogState* d = engine::Dialog(dlg_);
    return !d || d->ended;
}

void DialogWindow::CheckEnded() {
    if (loop_ && Ended()) loop_->quit();
}

void DialogWindow::ApplyPlace() {
    const engine::DialogState* d = engine::Dialog(dlg_);
    if (!d) return;
    applying_ = true;
    const int m = MenuHeight(), s = StatusHeight();
    // Qt's window state follows the engine's only when the engine's changed (the system
    // minimised or restored the window); otherwise Qt's is the newer, on its way to the
    // engine through the state-change handler.
    const bool engineChanged = d->iconic != seenIconic_ || d->zoomed != seenZoomed_;
    seenIconic_ = d->iconic;
    seenZoomed_ = d->zoomed;
    if (shown_ && engineChanged) {
        if (d->iconic)
            showMinimized();
        else if (d->zoomed)
            showMaximized();
        else if (isMinimized() || isMaximized())
            showNormal();
    }
    if (!d->iconic && !d->zoomed && !isMinimized() && !isMaximized()) {
        // The engine's rectangle is the normal one; a minimised or maximised window keeps
        // Qt's until it is restored.
        QRect want(d->window.left, d->window.top - m, d->client.right, d->client.bottom + m + s);
        if (geometry() != want) {
            if (!resizable_) setFixedSize(want.size());
            setGeometry(want);
        }
    }
    LayOut();
    applying_ = false;
}

void DialogWindow::TellSize(int width, int height, WPARAM sizeType) {
    seenIconic_ = sizeType == SIZE_MINIMIZED;
    seenZoomed_ = sizeType == SIZE_MAXIMIZED;
    engine::UserResize(dlg_, width, height, sizeType);
}

void DialogWindow::SyncDialog() {
    const engine::DialogState* d = engine::Dialog(dlg_);
    if (!d || destroyed_) return;
    QString caption = QString::fromLatin1(d->caption.c_str());
    // The file the window works on comes first, as on the desktop, so a title bar too narrow
    // for the whole caption still names it.
    if (!d->document.empty())
        caption = QFileInfo(QFile::decodeName(d->document.c_str())).fileName() +
                  QStringLiteral(" - ") + caption;
    if (windowTitle() != caption) setWindowTitle(caption);
    ApplyPlace();
    if (ControlView* focus = control(d->focus)) {
        if (QApplication::focusWidget() != focus->widget() && focus->widget()->isEnabled())
            focus->widget()->setFocus(Qt::OtherFocusReason);
    }
    CheckEnded();
}

void DialogWindow::ReportPlace() {
    const engine::DialogState* d = engine::Dialog(dlg_);
    if (!d || d->ended || applying_ || !shown_ || isMinimized() || isMaximized()) return;
    RECT now = RectOf(ClientOnScreen(geometry()));
    if (!Same(now, d->window) || d->iconic || d->zoomed) engine::UserMoveWindow(dlg_, now);
}

void DialogWindow::ReportNormalPlace() {
    const engine::DialogState* d = engine::Dialog(dlg_);
    QRect normal = normalGeometry();
    if (!d || d->ended || !normal.isValid()) return;
    RECT place = RectOf(ClientOnScreen(normal));
    if (!Same(place, d->window)) engine::UserMoveWindow(dlg_, place);
}

void DialogWindow::Present() {
    const engine::DialogState* d = engine::Dialog(dlg_);
    if (!d || presented_ || destroyed_) return;
    presented_ = true;
    // A dialog with an owner that has not placed it itself stands centred on the owner's
    // window, where the person looks, and wholly on the owner's screen.
    if (const engine::DialogState* owner = engine::Dialog(d->owner)) {
        RECT tpl = engine::DialogUnitsToPixels(d->tpl->x, d->tpl->y, d->tpl->cx, d->tpl->cy);
        DialogWindow* ownerWindow = WindowOf(d->owner);
        if (d->window.left == tpl.left && d->window.top == tpl.top) {
            const QRect ownerFrame =
                ownerWindow && ownerWindow->isVisible()
                    ? ownerWindow->frameGeometry()
                    : QRect(owner->window.left, owner->window.top, owner->client.right,
                            owner->client.bottom);
            const int m = MenuHeight(), s = StatusHeight();
            QRect frame(0, 0, d->client.right, d->client.bottom + m + s);
            frame.moveCenter(ownerFrame.center());
            frame = OnScreenOf(frame, ownerWindow);
            RECT place = d->window;
            place.left = static_cast<int16_t>(frame.left());
            place.top = static_cast<int16_t>(frame.top() + m);
            place.right = static_cast<int16_t>(place.left + d->client.right);
            place.bottom = static_cast<int16_t>(place.top + d->client.bottom);
            engine::UserMoveWindow(dlg_, place);
        }
    } else {
        KeepReachable();
    }
    ApplyLook(dlg_, client_, controls_);
    QIcon icon = IconOf(static_cast<HICON>(::SendMessage(dlg_, WM_QUERYDRAGICON, 0, 0)));
    setWindowIcon(icon.isNull() ? ProgramIcon() : icon);

    SyncDialog();
    if (Ended()) return;
    if (d->tpl->style & WS_VISIBLE) {
        applying_ = true;
        show();
        applying_ = false;
        shown_ = true;
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
        activateWindow();
        SyncDialog();
        ReportPlace(); // the window manager may have placed it elsewhere
    }
}

void DialogWindow::KeepReachable() {
    const engine::DialogState* d = engine::Dialog(dlg_);
    if (!d || d->iconic || d->zoomed) return;
    // The window manager's frame is not known before the window is shown: its title bar is
    // taken as the style's, and a border of a few pixels around the rest.
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 4;
    constexpr int kBorder = 4;
    const int m = MenuHeight(), s = StatusHeight();
    const QRect frame(d->window.left - kBorder, d->window.top - m - title,
                      d->client.right + 2 * kBorder, d->client.bottom + m + s + title + kBorder);
    // A window at its template place has not been placed by anyone: it goes wholly on screen.
    const RECT tpl = engine::DialogUnitsToPixels(d->tpl->x, d->tpl->y, d->tpl->cx, d->tpl->cy);
    const bool first = d->window.left == tpl.left && d->window.top == tpl.top;
    // The template's size may not fit a screen at a larger scale than the place was stored
    // at: the window then gives way to the screen rather than growing past it.
    if (resizable_) {
        const QRect screen = OnScreenOf(frame, this);
        if (QScreen* on = QGuiApplication::screenAt(screen.center())) {
            const QRect room = on->availableGeometry();
            setMinimumSize(minimumSize().boundedTo(
                QSize(room.width() - 2 * kBorder, room.height() - title - kBorder)));
        }
    }
    const QRect place = ReachablePlace(frame, title, first);
    if (place == frame) return;
    RECT moved;
    moved.left = static_cast<int16_t>(place.left() + kBorder);
    moved.top = static_cast<int16_t>(place.top() + title + m);
    moved.right = static_cast<int16_t>(place.right() + 1 - kBorder);
    moved.bottom = static_cast<int16_t>(place.bottom() + 1 - kBorder - s);
    // On a screen smaller than the template (a large scale) the window gives way below its
    // template size: the editor is what shrinks.
    const QSize room(moved.right - moved.left, moved.bottom - moved.top + m + s);
    if (resizable_) setMinimumSize(minimumSize().boundedTo(room));
    engine::UserMoveWindow(dlg_, moved);
}

void DialogWindow::RunModal() {
    Present();
    QEventLoop loop;
    loop_ = &loop;
    if (!Ended()) loop.exec();
    loop_ = nullptr;
}

void DialogWindow::Destroyed() {
    destroyed_ = true;
    if (loop_) loop_->quit();
    Windows().erase(dlg_);
    hide();
    deleteLater();
}

void DialogWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (destroyed_) {
        event->accept();
        return;
    }
    // The close box is the close command: the dialog procedure decides.
    engine::UserClose(dlg_);
    CheckEnded();
}

void DialogWindow::reject() {
    if (destroyed_) return;
    engine::UserClose(dlg_);
    CheckEnded();
}

void DialogWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
    const engine::DialogState* d = engine::Dialog(dlg_);
    if (!d || d->ended || applying_ || !shown_ || destroyed_ || isMinimized()) return;
    const int w = client_->width(), h = client_->height();
    const bool maximised = isMaximized();
    if (w != d->client.right || h != d->client.bottom || d->zoomed != maximised || d->iconic)
        TellSize(w, h, maximised ? SIZE_MAXIMIZED : SIZE_RESTORED);
    if (maximised)
        ReportNormalPlace();
    else
        ReportPlace();
    CheckEnded();
}

void DialogWindow::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    ReportPlace();
}

void DialogWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const engine::DialogState* d = engine::Dialog(dlg_);
    if (!d || d->ended || applying_ || !shown_ || destroyed_) return;
    if (isMinimized()) {
        if (!d->iconic) TellSize(0, 0, SIZE_MINIMIZED);
        // What the procedure paints for the minimised window: the program icon.
        engine::PaintRecord painted = engine::PaintDialog(dlg_);
        if (painted.iconDrawn) setWindowIcon(ProgramIcon());
        ReportNormalPlace();
    } else if (isMaximized()) {
        if (!d->zoomed) TellSize(client_->width(), client_->height(), SIZE_MAXIMIZED);
        ReportNormalPlace();
    } else {
        if (d->iconic || d->zoomed) TellSize(client_->width(), client_->height(), SIZE_RESTORED);
        ReportPlace();
        ApplyLook(dlg_, client_, controls_);
    }
    CheckEnded();
}

void DialogWindow::FocusChanged(QWidget* now) {
    if (!now || destroyed_ || applying_ || now->window() != this) return;
    ControlView* view = nullptr;
    for (QWidget* w = now; w && w != client_ && !view; w = w->parentWidget())
        view = ControlViewOf(w);
    const engine::DialogState* d = engine::Dialog(dlg_);
    if (!view || !d || d->ended || d->focus == view->control()) return;
    engine::UserSetFocus(dlg_, view->id());
    CheckEnded();
}

} // namespace qtview
