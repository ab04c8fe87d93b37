// One dialog as a real window: the template's controls at their pixel places (from dialog
// units), the template's menu above the client area, the frame the template's style asks for.
// The window never decides anything: Escape and the close box become command 2, a size or
// place change becomes WM_SIZE or a move, and it closes only when the engine destroys the
// dialog. The engine's window rectangle is the client area's rectangle on the screen (the
// engine knows no frame), so a place written by the system and read back lands exactly.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QFont>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolButton>
#include <vector>

#include "platform/engine.h"
#include "platform/qt/control_widgets.h"

namespace qtview {

class DialogWindow : public QDialog {
  public:
    DialogWindow(HWND dlg, QWidget* owner, const QFont& font);
    ~DialogWindow() override;

    HWND handle() const { return dlg_; }
    QWidget* client() const { return client_; }
    QMenuBar* menu() const { return menu_; } // null when the template has none
    QLabel* statusText() const { return statusText_; } // null without a status line
    QProgressBar* statusBar() const { return statusBar_; }
    QToolButton* statusCancel() const { return statusCancel_; }
    // Shows `text` in the status line, with a bar of `done` of `total` when total > 0.
    void ShowStatus(const QString& text, int done, int total);
    const std::vector<ControlView*>& controls() const { return controls_; }
    ControlView* control(HWND control) const;
    ControlView* controlById(int id) const; // the first control with that id

    void SyncControl(HWND control);
    void SyncDialog(); // caption, place, size, state, focus; ends the loop once ended
    void RunModal();   // shows the window and runs until the dialog has ended
    // Places and shows the window now, once: a box that the dialog's own start-up opens
    // stands over its window rather than alone on the screen.
    void Present();
    void Destroyed(); // the engine destroyed the dialog: the window goes

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape
    void accept() override {}
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void BuildMenu(int menuId);
    void LayOut();
    void BuildStatusLine();
    int MenuHeight() const;
    int StatusHeight() const;
    QRect ClientOnScreen(const QRect& windowGeometry) const;
    void ApplyPlace();
    void KeepReachable(); // a window of its own onto the screens, where a person reaches it
    void TellSize(int width, int height, WPARAM sizeType);
    void ReportPlace();
    void ReportNormalPlace();
    void FocusChanged(QWidget* now);
    void CheckEnded();
    bool Ended() const;

    HWND dlg_;
    QWidget* client_ = nullptr;
    QMenuBar* menu_ = nullptr;
    QWidget* status_ = nullptr;
    QLabel* statusText_ = nullptr;
    QProgressBar* statusBar_ = nullptr;
    QToolButton* statusCancel_ = nullptr;
    std::vector<ControlView*> controls_;
    QEventLoop* loop_ = nullptr;
    bool presented_ = false, shown_ = false, applying_ = false, destroyed_ = false,
         resizable_ = false;
    bool seenIconic_ = false, seenZoomed_ = false; // the engine's state as last applied
};

// The window of a dialog, null when it has none (no view, or already destroyed).
DialogWindow* WindowOf(HWND dlg);
// The innermost open dialog's window, for boxes whose owner has none.
DialogWindow* TopWindow();
// Lets go of every window, for a fresh engine whose handles would name them again.
void ForgetAllWindows();

} // namespace qtview
