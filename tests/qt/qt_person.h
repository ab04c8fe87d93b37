// A person at the Qt windows, for the view's suites. The system's modal dialogs run nested
// event loops, so a person is a script of steps run from a timer inside those loops: a step
// waits until what it needs is on the screen (a dialog's window, a message box, a file
// dialog), then acts through the widgets (mouse and key events, a button's click, a combo
// box's choice) and goes on. An action that opens a modal window is posted, so that the
// script keeps running inside the loop that window starts.
//
//   qt_test::Person person;
//   person.Then("choose the port", [&] { ... return true; });   false: not yet, try again
//   person.Start();  WINMAIN(...);  EXPECT_TRUE(person.Done());
//
// While a device operation runs the window only repaints; a person waits for its end, so
// steps run only between operations, except those given with During, which run inside one.
//
// A step that waits too long fails the test and ends every open window, so a broken view
// never hangs a suite.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/dialog.h"
#include "platform/engine.h"
#include "platform/qt/control_widgets.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/operation_view.h"

namespace qt_test {

// The window of the innermost open dialog when it comes from that template and is shown.
inline qtview::DialogWindow* ShownWindow(int templateId) {
    qtview::DialogWindow* w = qtview::WindowOf(engine::TopDialog());
    if (!w || !w->isVisible() || w->property("templateId").toInt() != templateId) return nullptr;
    return w;
}

// The main window (template 1) when nothing modal stands over it.
inline qtview::DialogWindow* IdleMain() {
    qtview::DialogWindow* w = ShownWindow(1);
    return w && QApplication::activeModalWidget() == w ? w : nullptr;
}

// The action of a window's menu that sends `command`.
inline QAction* MenuCommand(qtview::DialogWindow* w, int command) {
    for (QAction* top : w->menu()->actions())
        for (QAction* a : top->menu()->actions())
            if (!a->isSeparator() && a->property("command").toInt() == command) return a;
    return nullptr;
}

inline QMessageBox* ShownMessageBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

inline QFileDialog* ShownFileDialog() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

template <class Widget> Widget* ControlOf(qtview::DialogWindow* w, int id) {
    qtview::ControlView* view = w ? w->controlById(id) : nullptr;
    return view ? dynamic_cast<Widget*>(view->widget()) : nullptr;
}

inline void Click(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

inline void Key(QWidget* widget, int key, const QString& text = {},
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Typing as a person does, one key per character, into the widget with the focus.
inline void Type(QWidget* widget, const QString& text) {
    widget->setFocus(Qt::MouseFocusReason);
    for (QChar c : text) {
        int key = c.toUpper().unicode();
        if (c == QLatin1Char('\n')) key = Qt::Key_Return;
        Key(widget, key, c == QLatin1Char('\n') ? QStringLiteral("\r") : QString(c));
    }
}

inline void Post(std::function<void()> action) {
    QTimer::singleShot(0, qApp, std::move(action));
}

// Answers the message box on the screen with one of its buttons.
inline void Answer(QMessageBox* box, QMessageBox::StandardButton button) {
    QAbstractButton* b = box->button(button);
    if (b) b->click();
}

class Person {
  public:
    using Step = std::function<bool()>;
    explicit Person(int patienceMs = 20000) : patience_(patienceMs) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    ~Person() { timer_.stop(); }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;

    void Then(std::string what, Step step) {
        steps_.push_back({std::move(what), std::move(step), false});
    }
    void During(std::string what, Step step) {
        steps_.push_back({std::move(what), std::move(step), true});
    }
    void Start() {
        clock_.start();
        timer_.start(5);
    }
    bool Done() const { return steps_.empty() && !stuck_; }

  private:
    void Tick() {
        if (steps_.empty()) {
            timer_.stop();
            return;
        }
        const bool running = qtview::OperationRunning();
        if (running && !steps_.front().during) {
            clock_.restart(); // an operation's time is not the person's waiting
            return;
        }
        if (running == steps_.front().during && steps_.front().step()) {
            steps_.pop_front();
            clock_.restart();
            return;
        }
        if (clock_.elapsed() < patience_) return;
        ADD_FAILURE() << "the person waited in vain at: " << steps_.front().what;
        stuck_ = true;
        steps_.clear();
        timer_.stop();
        Rescue();
    }

    // Ends whatever is open, innermost first, so the test can go on to its next case.
    static void Rescue() {
        Post([] {
            if (QMessageBox* box = ShownMessageBox()) {
                box->buttons().front()->click();
                Rescue();
                return;
            }
            if (QFileDialog* dialog = ShownFileDialog()) {
                dialog->reject();
                Rescue();
                return;
            }
            if (HWND top = engine::TopDialog()) {
                EndDialog(top, -1);
                Rescue();
            }
        });
    }

    QTimer timer_;
    QElapsedTimer clock_;
    struct Planned {
        std::string what;
        Step step;
        bool during; // runs inside an operation, not between two
    };
    std::deque<Planned> steps_;
    int patience_;
    bool stuck_ = false;
};

} // namespace qt_test
