// The opener runs as a process of its own, watched from the event loop, so the window never
// waits for it: its end with status 0 is success, any other end (or none within kPatience)
// brings up the help window. An opener still running at that point is left alone: it may yet
// start a browser, which the person can close.
#include "platform/qt/desktop_opener.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <memory>

#include "platform/qt/dialog_window.h"
#include "platform/qt/help_window.h"
#include "platform/qt/operation_view.h"

namespace qtview {

namespace {

constexpr int kPatienceMs = 4000;

QString& Opener() {
    static QString program = QStringLiteral("xdg-open");
    return program;
}

bool IsWebPage(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

// The page in the program's own window, and the reason in the status line.
bool ShowOwnHelp(const QString& path, const QString& why) {
    if (!IsWebPage(path) || !ShowHelpWindow(path, TopWindow())) return false;
    SetStatusMessage(QStringLiteral("Help shown here: ") + why);
    return true;
}

} // namespace

void SetDesktopOpener(const QString& program) {
    Opener() = program;
}

bool OpenWithDesktop(const QString& path) {
    auto* opener = new QProcess(qApp);
    const QString program = Opener();
    opener->setProgram(program);
    opener->setArguments({QFileInfo(path).absoluteFilePath()});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    auto decided = std::make_shared<bool>(false);
    QObject::connect(opener, &QProcess::finished, opener,
                     [=](int status, QProcess::ExitStatus how) {
                         opener->deleteLater();
                         if (*decided) return;
                         *decided = true;
                         if (how == QProcess::NormalExit && status == 0) return;
                         ShowOwnHelp(path, how == QProcess::NormalExit
                                               ? QStringLiteral("%1 found no program for it "
                                                                "(status %2)")
                                                     .arg(program)
                                                     .arg(status)
                                               : QStringLiteral("%1 crashed").arg(program));
                     });
    QTimer::singleShot(kPatienceMs, opener, [=] {
        if (*decided) return;
        *decided = true;
        ShowOwnHelp(
            path, QStringLiteral("%1 showed nothing in %2 s").arg(program).arg(kPatienceMs / 1000));
    });
    opener->start();
    if (opener->waitForStarted(2000)) return true;
    *decided = true;
    opener->deleteLater();
    return ShowOwnHelp(path, QStringLiteral("%1 cannot be started").arg(program));
}

} // namespace qtview
