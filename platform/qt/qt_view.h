// The Qt view of the dialog engine: every dialog the system opens becomes a real window that
// mirrors the engine's state, and a person's input becomes the engine's user actions. This
// header holds no Qt type, so the program's start-up can own a view without seeing Qt; a
// QApplication must exist before the view is made.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/engine.h"

namespace qtview {

class QtView : public engine::View {
  public:
    QtView();
    ~QtView() override;

    // Sets the dialog base units from the dialog font and makes this the engine's view.
    // Call it again after engine::Reset, which forgets both (windows still open then are
    // let go).
    void Install();

    void DialogCreated(HWND dlg) override;
    void RunModal(HWND dlg) override;
    void DialogDestroyed(HWND dlg) override;
    void ControlChanged(HWND control) override;
    void DialogChanged(HWND dlg) override;
    int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags) override;
    std::optional<std::string> ShowFileDialog(const engine::FileDialogCall& call) override;
    void Beep(UINT type) override;
    void CursorChanged(int cursorId) override;
    int ShellOpen(const std::string& file) override;
    HWND WindowAt(POINT where) override;

  private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
};

} // namespace qtview
