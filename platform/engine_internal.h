// The dialog engine's shared state, seen only by the platform's own files. Every window
// (dialog or control) lives in one handle table; records are held by unique_ptr so that a
// pointer to one stays valid while dialog procedures call back into the engine.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/engine.h"

namespace engine::detail {

struct DialogRecord {
    DialogState state;
    bool hidden = false;
    // The client size while normal, kept while the dialog is iconic or zoomed.
    int16_t normalClientWidth = 0, normalClientHeight = 0;
};

struct Engine {
    std::map<HWND, std::unique_ptr<DialogRecord>> dialogs;
    std::map<HWND, std::unique_ptr<ControlState>> controls;
    std::vector<HWND> stack; // created, not yet destroyed; innermost last
    HWND nextHandle = 0x0100;
    View* view = nullptr;
    UnansweredHandler unanswered;
    std::map<int, DialogResponder> dialogResponders;
    MessageBoxResponder messageBoxResponder;
    std::vector<MessageBoxCall> messageBoxLog;
    std::vector<UINT> beepLog;
    FileDialogResponder fileDialogResponder;
    std::vector<FileDialogCall> fileDialogLog;
    ShellResponder shellResponder;
    std::vector<std::string> ignoredActions;
    int baseX = 6, baseY = 13;
};

Engine& State();
DialogRecord* FindDialog(HWND dlg);
ControlState* FindControl(HWND control);
HWND AllocateWindowHandle();

// Tells the unanswered handler (or, without one, prints and aborts).
void Unanswered(const std::string& what);

// Calls the dialog's procedure; 0 when the dialog is gone or has none.
LRESULT CallDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
void NotifyControlChanged(HWND control);
void NotifyDialogChanged(HWND dlg);

// Focus change with the edit notifications a person's focus change produces.
HWND MoveFocus(HWND dlg, HWND control);
// Sets a combo box's selection (-1 none) and its shown text; false when out of range.
bool SelectComboItem(ControlState& control, int index);
// Applies a size change to a dialog and sends WM_SIZE.
void ApplySize(HWND dlg, int clientWidth, int clientHeight, WPARAM sizeType);

// The per-file parts of engine::Reset.
void ResetPaint();
void ResetCursor();
void ResetPointerParams();
void ResetFiles();
void ResetProfile();
void ResetShell();
void ResetLocalTime();

} // namespace engine::detail
