// A stand-in for the main window in the JEDEC suites: a dialog with the type list (101,
// filled with the device types 1 to 6 and their GALTYPE as item data) and the fuse-map
// editor (102). The body runs inside the dialog, as a person's actions would, while the
// dialog is open; message boxes and file dialogs go to the engine's responders.
#pragma once

#include <functional>
#include <string>

#include "device/device.h"
#include "platform/dialog.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "tests/support/engine_support.h"

namespace jedec_test {

constexpr int kTemplateId = 9102;

inline int16_t WindowProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return FALSE;
    for (int type = 1; type <= 6; ++type) {
        const LRESULT index =
            SendDlgItemMessage(dlg, 101, CB_ADDSTRING, 0, PointerParam(galinfo[type].name));
        SendDlgItemMessage(dlg, 101, CB_SETITEMDATA, static_cast<WPARAM>(index), type);
    }
    return TRUE;
}

constexpr ControlTemplate kControls[] = {
    {101, ControlKind::ComboBox, "", 4, 4, 80, 100, CBS_DROPDOWNLIST | WS_TABSTOP},
    {102, ControlKind::Edit, "", 4, 20, 300, 200,
     ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP},
    {1, ControlKind::Button, "OK", 4, 224, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
constexpr DialogTemplate kTemplate = {kTemplateId,           "JEDEC test", 0, 0, 310,      242,
                                      WS_POPUP | WS_CAPTION, "Helv",       8, 0, kControls};

// Runs `body` on an open test window; `type` is selected in the list (0: nothing selected).
inline void WithWindow(int type, const std::function<void(HWND)>& body) {
    RegisterDialogTemplate(&kTemplate);
    engine::SetDialogResponder(kTemplateId, [&](HWND dlg) {
        if (type != 0) engine::UserSelectData(dlg, 101, type);
        body(dlg);
        EndDialog(dlg, 1);
    });
    DialogBox(0, kTemplateId, 0, WindowProc);
    engine::SetDialogResponder(kTemplateId, nullptr);
}

// A fresh engine inside one test, for a table of cases: an unanswered modal call stays a
// test failure, as under EngineTest.
inline void ResetEngine() {
    engine::Reset();
    engine::SetUnansweredHandler(
        [](const std::string& what) { ADD_FAILURE() << "unanswered: " << what; });
}

inline const engine::ControlState& Editor(HWND dlg) {
    return *engine::Control(dlg, 102);
}

} // namespace jedec_test
