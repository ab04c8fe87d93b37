// The desktop program's Qt application. A signal only sets a flag; while a window waits for a
// person no clock or port call polls it, so a timer in the event loop does, every 200 ms.
#include "platform/qt/qt_program.h"

#include <QApplication>
#include <QTimer>
#include <optional>

#include "port/interrupt.h"
#include "platform/qt/icon_image.h"
#include "platform/qt/operation_view.h"
#include "platform/qt/qt_view.h"

namespace qtview {

struct QtProgram::Application {
    // QApplication keeps a reference to its argc: both live as long as it does.
    int argc = 1;
    char* argv[2];
    QApplication app;
    // Made once the resources are registered; the view and the poll live as long as the
    // application, so a message after the main window has ended still has its view.
    std::optional<QtView> view;
    QTimer poll;

    explicit Application(char* programPath) : argv{programPath, nullptr}, app(argc, argv) {}
};

QtProgram::QtProgram(char* programPath) : app_(std::make_unique<Application>(programPath)) {
    QApplication::setApplicationName(QStringLiteral("morvenix"));
    QApplication::setDesktopFileName(QStringLiteral("morvenix"));
}

QtProgram::~QtProgram() = default;

int QtProgram::Run(int (*entry)()) {
    QApplication::setWindowIcon(ProgramIcon());
    app_->view.emplace();
    app_->view->Install();
    QObject::connect(&app_->poll, &QTimer::timeout, [] { PollInterrupt(); });
    app_->poll.start(200);
    const int status = entry();
    app_->poll.stop();
    return status;
}

} // namespace qtview

namespace qtview {

void QtProgram::SetStatusNote(const std::string& note) {
    qtview::SetStatusNote(QString::fromStdString(note));
}

} // namespace qtview
