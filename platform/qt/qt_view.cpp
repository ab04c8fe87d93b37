// The view's entry points, called by the engine. Each finds the dialog's window and lets it
// mirror the change; boxes and file dialogs open over the window of their owner, or of the
// innermost open dialog when the owner has none. A page the desktop cannot open is shown in
// a help window of the program's own, also when the desktop's opener fails on it later.
#include "platform/qt/qt_view.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>

#include "platform/qt/cursor.h"
#include "platform/qt/desktop_opener.h"
#include "platform/qt/dialog_font.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/look.h"
#include "platform/qt/message_box.h"
#include "platform/qt/operation_view.h"

namespace qtview {

struct QtView::Fonts {
    QFont dialog;
};

QtView::QtView() : fonts_(std::make_unique<Fonts>()) {}

QtView::~QtView() {
    if (engine::CurrentView() != this) return;
    engine::SetView(nullptr);
    RemoveOperationView();
}

void QtView::Install() {
    ForgetAllWindows(); // windows left from before an engine reset
    UseProgramLook();
    // Every template of the program asks for the same face and size.
    fonts_->dialog = UseDialogFont("MS Sans Serif", 8);
    engine::SetView(this);
    InstallOperationView();
}

void QtView::DialogCreated(HWND dlg) {
    const engine::DialogState* d = engine::Dialog(dlg);
    if (!d) return;
    new DialogWindow(dlg, WindowOf(d->owner), fonts_->dialog);
}

void QtView::RunModal(HWND dlg) {
    InputForModal input;
    if (DialogWindow* w = WindowOf(dlg)) w->RunModal();
}

void QtView::DialogDestroyed(HWND dlg) {
    if (DialogWindow* w = WindowOf(dlg)) w->Destroyed();
}

void QtView::ControlChanged(HWND control) {
    const engine::ControlState* c = engine::Control(control);
    if (!c) return;
    if (DialogWindow* w = WindowOf(c->dialog)) w->SyncControl(control);
}

void QtView::DialogChanged(HWND dlg) {
    if (DialogWindow* w = WindowOf(dlg)) w->SyncDialog();
}

namespace {

// The owner's window, shown if its dialog is still starting (a box from WM_INITDIALOG), so the
// box is not alone on the screen and the window manager gives it the keyboard.
DialogWindow* PresentedOwner(HWND owner) {
    DialogWindow* parent = WindowOf(owner);
    if (!parent) parent = TopWindow();
    if (parent) parent->Present();
    return parent;
}

} // namespace

int QtView::ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
    InputForModal input;
    return RunMessageBox(PresentedOwner(owner), text, caption, flags,
                         QString::fromLatin1(engine::MessageDetails().c_str()));
}

std::optional<std::string> QtView::ShowFileDialog(const engine::FileDialogCall& call) {
    InputForModal input;
    return RunFileDialog(PresentedOwner(call.settings.hwndOwner), call);
}

void QtView::Beep(UINT) {
    QApplication::beep();
}

void QtView::CursorChanged(int cursorId) {
    ShowCursor(cursorId);
}

int QtView::ShellOpen(const std::string& file) {
    constexpr int kFileNotFound = 2, kNoAssociation = 31, kStarted = 42;
    QString path = QFile::decodeName(file.c_str());
    if (path.isEmpty() || !QFileInfo(path).isFile()) return kFileNotFound;
    if (OpenWithDesktop(path)) return kStarted;
    return kNoAssociation;
}

HWND QtView::WindowAt(POINT where) {
    QWidget* top = QApplication::topLevelAt(QPoint(where.x, where.y));
    auto* window = dynamic_cast<DialogWindow*>(top);
    return window ? window->handle() : 0;
}

} // namespace qtview
