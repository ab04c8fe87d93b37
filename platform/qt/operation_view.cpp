// The progress hook only notes the numbers: it runs between two rows of the operation, where
// a widget call would cost time the operation does not wait. The sleep hook shows them and
// lets Qt process what is not input (QEventLoop::ExcludeUserInputEvents), in sleeps long
// enough (kLeastSleep) and no oftener than kRepaintEvery on the operation's clock, so the
// paint takes a small part of one wait. Input Qt holds back then is delivered at power-down
// into an application-wide filter that drops it.
//
// This bends the system's rule that nothing else runs inside a command, for painting alone:
// no input reaches a window, so no command, menu or close can start during an operation.
#include "platform/qt/operation_view.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/progress.h"
#include "platform/qt/dialog_window.h"
#include "port/clock.h"
#include "port/sleep_hook.h"

namespace qtview {

namespace {

constexpr uint32_t kLeastSleep = 4000;    // microseconds: a paint takes a fraction of it
constexpr uint64_t kRepaintEvery = 40000; // microseconds on the operation's clock; the waits
                                          // are slept in parts of 50 ms
constexpr int kBarSteps = 1000;           // the bar's steps per row

struct Operation {
    bool running = false;
    const char* caption = nullptr;
    int row = 0, rows = 0;
    bool painted = false;   // once since power-up
    uint64_t paintedAt = 0; // clockctl::PeekMicros of the last paint
    int modal = 0;          // windows open inside the operation, taking input
    bool painting = false;  // inside the sleep hook's event processing
    uint64_t firstRowAt = 0, rowAt = 0; // when the first and the present row began
} op;

QString& Note() {
    static QString note;
    return note;
}

QString& LastMessage() {
    static QString message;
    return message;
}

bool IsInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close: // the close box: the system would be asked to exit
        return true;
    default:
        return false;
    }
}

// The main window: the outermost open dialog with a status line.
DialogWindow* MainWindow();

// The main window's Cancel button, while it is there to press.
QToolButton* CancelButton() {
    DialogWindow* w = MainWindow();
    QToolButton* button = w ? w->statusCancel() : nullptr;
    return button && button->isVisible() && button->isEnabled() ? button : nullptr;
}

// A mouse event on its way to the Cancel button: at the button itself, or at the window that
// holds it, over the button, before Qt hands it on.
bool ForCancel(QObject* target, QEvent* event) {
    QToolButton* button = CancelButton();
    if (!button) return false;
    if (target == button) return true;
    auto* window = qobject_cast<QWindow*>(target);
    if (!window || window != button->window()->windowHandle()) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const QPointF at = static_cast<QMouseEvent*>(event)->scenePosition();
        return button->rect().contains(button->mapFrom(button->window(), at.toPoint()));
    }
    default:
        return false;
    }
}

// While an operation runs, the person's input reaches nothing but the Cancel button; Escape
// anywhere counts as it. Both are read only inside the operation's waits, as the repaint is.
class InputDrop : public QObject {
  public:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (!op.running || op.modal > 0 || !IsInput(event->type())) return false;
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            if (CancelButton()) CancelOperation();
            return true;
        }
        return !ForCancel(target, event);
    }
};

InputDrop* Drop() {
    static InputDrop* drop = [] {
        auto* d = new InputDrop;
        qApp->installEventFilter(d);
        return d;
    }();
    return drop;
}

DialogWindow* MainWindow() {
    for (HWND dlg : engine::OpenDialogs())
        if (DialogWindow* w = WindowOf(dlg); w && w->statusText()) return w;
    return nullptr;
}

// How far the present row has come, in bar steps, by its time so far against the rows before
// it (100 ms for the first): it moves at every repaint, also inside one long pulse, and never
// reaches the next row's place before that row begins. An operation without rows counts as
// one.
int RowPart() {
    const uint64_t now = clockctl::PeekMicros();
    const uint64_t typical =
        op.row > 0 && op.rowAt > op.firstRowAt ? (op.rowAt - op.firstRowAt) / op.row : 100000;
    const double elapsed = static_cast<double>(now - std::min(now, op.rowAt));
    const double scale = static_cast<double>(std::max<uint64_t>(typical, 1));
    const double part = 1.0 - std::exp(-elapsed / scale);
    return std::clamp(static_cast<int>(part * kBarSteps), 0, kBarSteps - 1);
}

void ShowState() {
    DialogWindow* w = MainWindow();
    if (!w) return;
    w->statusCancel()->setVisible(op.running);
    w->statusCancel()->setEnabled(op.running && !OperationCancelled());
    if (!op.running) {
        w->ShowStatus(LastMessage().isEmpty() ? Note() : LastMessage(), 0, 0);
        return;
    }
    QString text = QString::fromLatin1(op.caption ? op.caption : "");
    if (op.rows > 0) text += QStringLiteral(": row %1 of %2").arg(op.row).arg(op.rows);
    w->ShowStatus(text, op.row * kBarSteps + RowPart(), std::max(op.rows, 1) * kBarSteps);
}

// What the person did while the operation ran arrives now, at the filter, and goes no
// further. The input held back lies in two queues (the window system's connection, then Qt's
// own), and a dispatcher that saw no new event since would not look at the first: it is woken
// for each pass.
void DropHeldInput() {
    if (op.painting) return;
    op.painting = true;
    for (int pass = 0; pass < 3; ++pass) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    op.painting = false;
}

void Ended() {
    if (!op.running) return;
    DropHeldInput();
    if (OperationCancelled()) {
        char note[512];
        CancelledNote(note, sizeof note);
        LastMessage() = QString::fromLatin1(note);
    }
    op = Operation{};
    ShowState();
}

void OnProgress(const char* caption, int row, int rows) {
    if (!caption) {
        Ended();
        return;
    }
    Drop();
    // A cancelled operation runs through without driving anything: the row it was at stays.
    if (op.running && OperationCancelled()) return;
    const uint64_t now = clockctl::PeekMicros();
    if (!op.running) {
        op.running = true;
        op.painted = false;
        op.firstRowAt = op.rowAt = now;
        LastMessage().clear();
    }
    if (row != op.row || caption != op.caption) {
        if (caption != op.caption) op.firstRowAt = now;
        op.rowAt = now;
    }
    op.caption = caption;
    op.row = row;
    op.rows = rows;
}

void OnSleep(uint32_t micros) {
    if (!op.running || op.modal > 0 || op.painting || micros < kLeastSleep) return;
    const uint64_t now = clockctl::PeekMicros();
    if (op.painted && now - op.paintedAt < kRepaintEvery) return;
    op.painted = true;
    op.paintedAt = now;
    op.painting = true;
    ShowState();
    // Input is taken too, so that the Cancel button and Escape are seen; the filter drops
    // everything else.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    op.painting = false;
}

} // namespace

void InstallOperationView() {
    LastMessage().clear();
    Drop();
    SetProgressHook(OnProgress);
    SetSleepHook(OnSleep);
}

void RemoveOperationView() {
    SetProgressHook(nullptr);
    SetSleepHook(nullptr);
    op = Operation{};
}

bool OperationRunning() {
    return op.running;
}

void SetStatusNote(const QString& note) {
    Note() = note;
    if (!op.running) ShowState();
}

QString StatusNote() {
    return Note();
}

void SetStatusMessage(const QString& message) {
    LastMessage() = message;
    if (!op.running) ShowState();
}

QString StatusMessage() {
    return LastMessage();
}

InputForModal::InputForModal() {
    if (!op.running) return;
    if (op.modal == 0) DropHeldInput();
    ++op.modal;
}

InputForModal::~InputForModal() {
    if (op.running && op.modal > 0) --op.modal;
}

} // namespace qtview
