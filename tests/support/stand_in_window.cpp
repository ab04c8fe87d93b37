// The stand-in main window (see the header). Both kinds share the template and the filling of
// the list; only the main window's dialog procedure reacts to the list.
#include "notice/main_controls.h"
#include "tests/support/stand_in_window.h"

#include "notice/program.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace stand_in {

namespace {

constexpr int kTemplateId = 9102;

void FillTypeList(HWND dlg) {
    for (int type = 1; type <= 6; ++type) {
        const LRESULT index =
            SendDlgItemMessage(dlg, kTypeList, CB_ADDSTRING, 0, PointerParam(galinfo[type].name));
        SendDlgItemMessage(dlg, kTypeList, CB_SETITEMDATA, static_cast<WPARAM>(index), type);
    }
}

int16_t PlainProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return FALSE;
    FillTypeList(dlg);
    return TRUE;
}

int16_t MainWindowProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        FillTypeList(dlg);
        mainwindow = dlg;
        return TRUE;
    }
    if (msg == WM_COMMAND && wParam == kTypeList && HIWORD(lParam) == CBN_SELCHANGE) {
        TheStandIn().selectionChanges++;
        const LRESULT index = SendDlgItemMessage(dlg, kTypeList, CB_GETCURSEL, 0, 0);
        gal = index == CB_ERR ? UNKNOWN
                              : static_cast<GALTYPE>(SendDlgItemMessage(
                                    dlg, 101, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        return TRUE;
    }
    return FALSE;
}

constexpr ControlTemplate kControls[] = {
    {kTypeList, ControlKind::ComboBox, "", 4, 4, 80, 100, CBS_DROPDOWNLIST | WS_TABSTOP},
    {kEditor, ControlKind::Edit, "", 4, 20, 300, 200,
     ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP},
    {1, ControlKind::Button, "OK", 4, 224, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
};
constexpr DialogTemplate kTemplate = {kTemplateId,           "Morvenix", 0, 0, 310,      242,
                                      WS_POPUP | WS_CAPTION, "Helv",     8, 0, kControls};

// Opens the stand-in with `proc`; `inside` runs while it is open, then it is ended.
void Open(DLGPROC proc, const std::function<void(HWND)>& inside) {
    RegisterDialogTemplate(&kTemplate);
    engine::SetDialogResponder(kTemplateId, [&](HWND dlg) {
        inside(dlg);
        EndDialog(dlg, 1);
    });
    DialogBox(hInstance, kTemplateId, 0, proc);
    engine::SetDialogResponder(kTemplateId, nullptr);
}

} // namespace

MainWindowState& TheStandIn() {
    static MainWindowState state;
    return state;
}

void WithMainWindow(GALTYPE selected, const std::function<void()>& body) {
    TheStandIn() = MainWindowState{};
    Open(MainWindowProc, [&](HWND dlg) {
        gal = selected;
        if (selected != UNKNOWN) SendDlgItemMessage(dlg, kTypeList, CB_SETCURSEL, selected - 1, 0);
        body();
    });
    mainwindow = 0;
}

void WithWindow(int type, const std::function<void(HWND)>& body) {
    Open(PlainProc, [&](HWND dlg) {
        if (type != 0) engine::UserSelectData(dlg, kTypeList, type);
        body(dlg);
    });
}

int TypeListSelection() {
    return static_cast<int>(SendDlgItemMessage(mainwindow, kTypeList, CB_GETCURSEL, 0, 0));
}

} // namespace stand_in
