// The dialog engine's own side: the state of dialogs and controls, a person's actions, the
// responders that stand in for a person when there is no view, and the view interface.
// Responders are how tests and morvenix-cli drive the system's dialogs: a responder acts on a
// dialog the moment it is initialised, and the dialog procedure reacts exactly as it would to
// a person. None of this is called by the system's own code.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/commdlg.h"
#include "platform/resources.h"
#include "platform/windef.h"

namespace engine {

struct ControlState {
    HWND hwnd = 0;
    HWND dialog = 0;
    int16_t id = 0;
    ControlKind kind = ControlKind::Static;
    DWORD style = 0;
    std::string text; // bytes as the system set them; CR LF counts as two characters
    bool enabled = true;
    bool visible = true;
    RECT rect{};                                     // in the dialog's client coordinates, pixels
    std::vector<std::pair<std::string, LONG>> items; // combo box: text and item data
    int selection = -1;                              // combo box
    int selStart = 0, selEnd = 0;                    // edit
    bool modified = false;                           // edit
};

struct DialogState {
    HWND hwnd = 0;
    HWND owner = 0;
    const DialogTemplate* tpl = nullptr;
    DLGPROC proc = nullptr;
    std::string caption;
    std::string document; // SetDocumentName: the file the window works on, "" for none
    RECT window{}; // screen coordinates, pixels (the normal rectangle while iconic/zoomed)
    RECT client{}; // client rectangle, 0,0-based
    bool iconic = false, zoomed = false;
    bool ended = false;
    int result = 0;
    HWND focus = 0;
    std::vector<HWND> controls; // template order
    LONG msgResult = 0;
};

const DialogState* Dialog(HWND dlg);
const ControlState* Control(HWND control);
const ControlState* Control(HWND dlg, int id);
std::vector<HWND> OpenDialogs(); // innermost last
HWND TopDialog();                // innermost open dialog, 0 when none

// Dialog base units (pixels per 4 horizontal and 8 vertical dialog units); a view sets them
// from its font before the first dialog. Default 6 x 13.
void SetDialogBaseUnits(int baseX, int baseY);
RECT DialogUnitsToPixels(int16_t x, int16_t y, int16_t cx, int16_t cy);

// A person's actions, as a view or a responder performs them. Each sends the dialog the
// messages a person's action would: typing sets the text, the modified flag and sends
// EN_CHANGE; a click sends the button's command; a selection sends CBN_SELCHANGE.
void UserType(HWND dlg, int id, std::string_view text);
void UserClick(HWND dlg, int id);
void UserSelect(HWND dlg, int id, int index);
bool UserSelectData(HWND dlg, int id, LONG data); // the item with that data; false if none
void UserSetFocus(HWND dlg, int id);
void UserMenu(HWND dlg, int command);
void UserClose(HWND dlg); // close box, Escape: IDCANCEL
void UserMoveWindow(HWND dlg, const RECT& window);
void UserResize(HWND dlg, int clientWidth, int clientHeight, WPARAM sizeType);
void UserSetSelection(HWND dlg, int id, int start, int end);
// Actions a person could not have performed (a click on a disabled or hidden control, any
// action on an ended dialog) do nothing; each is recorded here as a short text.
const std::vector<std::string>& IgnoredActionLog();
// Where the mouse pointer stands (GetCursorPos), in screen coordinates; 0,0 at first.
void SetPointerPosition(POINT where);

// Responders. A dialog responder must end the dialog (directly or through the system's
// reaction to what it did); a dialog still open when it returns is a loud failure.
using DialogResponder = std::function<void(HWND dlg)>;
void SetDialogResponder(int templateId, DialogResponder responder);

struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT flags;
    int result;
    std::string details; // SetMessageDetails for this box, else empty
};
// The details of the box being shown, for a view (empty when it has none).
const std::string& MessageDetails();
using MessageBoxResponder = std::function<int(const MessageBoxCall& call)>;
void SetMessageBoxResponder(MessageBoxResponder responder);
const std::vector<MessageBoxCall>& MessageBoxLog();
const std::vector<UINT>& BeepLog();

struct FileDialogCall {
    bool save;
    OPENFILENAME settings; // as passed (pointers valid only during the call)
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters; // (name, pattern)
    std::string defaultExtension;
    std::optional<std::string> chosen;
    std::string refused; // why the dialog would not accept `chosen` ("" when it did)
};
// Returns the chosen path, or nothing for Cancel.
using FileDialogResponder = std::function<std::optional<std::string>(const FileDialogCall& call)>;
void SetFileDialogResponder(FileDialogResponder responder);
const std::vector<FileDialogCall>& FileDialogLog();

using ShellResponder = std::function<int(const std::string& operation, const std::string& file)>;
void SetShellResponder(ShellResponder responder);

// Called when a modal call meets no responder and no view; the call then fails (DialogBox
// -1, MessageBox 0, file dialogs cancelled). The default prints and aborts.
using UnansweredHandler = std::function<void(const std::string& what)>;
void SetUnansweredHandler(UnansweredHandler handler);

// The cursor the system set last (IDC_WAIT, IDC_ARROW, or 0 before any).
int CurrentCursorId();

// The executable's path as GetModuleFileName reports it ("" returns to /proc/self/exe).
void SetModuleFileName(const std::string& path);

// What painting did: the last brush a FillRect used on a device context of this window, and
// whether its static texts are drawn transparent.
struct PaintRecord {
    bool filledLightGray = false;
    bool transparentText = false;
    bool iconDrawn = false;
    bool iconErased = false; // DefWindowProc erased the icon background (WM_ICONERASEBKGND)
};
PaintRecord PaintDialog(HWND dlg);      // sends WM_ERASEBKGND (or WM_PAINT when iconic)
PaintRecord ColorControl(HWND control); // sends WM_CTLCOLOR for it to its dialog

// The view: real windows mirroring the engine's state. DialogBox with a view creates the
// dialog, lets the view build its window, sends WM_INITDIALOG and runs the view's modal loop.
class View {
  public:
    virtual ~View() = default;
    virtual void DialogCreated(HWND dlg) = 0;
    virtual void RunModal(HWND dlg) = 0; // returns once Dialog(dlg)->ended
    virtual void DialogDestroyed(HWND dlg) = 0;
    virtual void ControlChanged(HWND control) = 0; // text, items, selection, enabled, ...
    virtual void DialogChanged(HWND dlg) = 0;      // caption, place, size, focus
    virtual int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags) = 0;
    virtual std::optional<std::string> ShowFileDialog(const FileDialogCall& call) = 0;
    virtual void Beep(UINT type) = 0;
    virtual void CursorChanged(int cursorId) = 0;
    virtual int ShellOpen(const std::string& file) = 0;
    // The dialog under a screen point (WindowFromPoint); 0 for none.
    virtual HWND WindowAt(POINT /*where*/) { return 0; }
};
void SetView(View* view);
View* CurrentView();

// Back to a fresh engine: no dialogs, responders, logs, view or fixed paths.
void Reset();

} // namespace engine
