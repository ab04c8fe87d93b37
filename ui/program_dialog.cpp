// The programming-parameter dialog, template 4: the window's answer to the session's pulse
// confirmation (session/pulse_question.h gives its texts and widths), and the choice of the
// pulse width for this one operation.
// The list carries its widths in the item data; the caption and OK button name the operation.
// Nothing is stored until OK finds a selection, so Cancel leaves every parameter as it was.
#include <array>
#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "notice/program.h"
#include "notice/message.h"
#include "platform/win.h"
#include "programmer/protocol.h"
#include "session/pulse_question.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

int16_t useerase; // the open list holds erase pulses (1) or programming pulses (0)

namespace {

constexpr DWORD kStatic = SS_LEFT | WS_VISIBLE;

// clang-format off
constexpr std::array<ControlTemplate, 8> kProgramControls{{
    // id                    kind                    text      x    y   cx   cy  style
    {kProgramDeviceLine,     ControlKind::Static,   "",         4,   4, 187,   8, kStatic},
    {kProgramSignatureLine,  ControlKind::Static,   "",         4,  16, 187,   8, kStatic},
    {kProgramParameterLine,  ControlKind::Static,   "",         4,  28, 187,   8, kStatic},
    {kProgramPulseLabel,     ControlKind::Static,   "Pulse:",  43,  43,  44,   8, kStatic},
    {kProgramPulseList,      ControlKind::ComboBox, "",        80,  40,  36, 108, CBS_DROPDOWNLIST | CBS_DISABLENOSCROLL | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE},
    {-1,                     ControlKind::Static,   "ms",     117,  43,  10,   8, kStatic},
    {IDOK,                   ControlKind::Button,   "OK",      21,  58,  50,  14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {IDCANCEL,               ControlKind::Button,   "Cancel", 124,  58,  50,  14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
}};
// clang-format on

char buffer[128]; // work buffer for the texts

void InitDialog(HWND wnd, LPARAM mode) {
    const WORD index = LOWORD(mode);
    // The caption follows the low 16 bits of the parameter, the list the whole of it.
    const bool erase = mode == kModeEraseGAL || mode == kModeEraseAll;
    const PulseQuestion question = PulseQuestionFor(erase ? kModeEraseGAL : kModeWriteGAL);
    const char* text = index < 10 ? caption[index] : "";
    SetWindowText(wnd, text);
    SetDlgItemText(wnd, 1, text);
    SetDlgItemText(wnd, kProgramDeviceLine, question.deviceLine.c_str());
    SetDlgItemText(wnd, kProgramSignatureLine, question.signatureLine.c_str());
    SetDlgItemText(wnd, kProgramParameterLine, question.parameterLine.c_str());

    useerase = question.erase ? 1 : 0;
    SetDlgItemText(wnd, kProgramPulseLabel, question.label);
    int selected = -1;
    for (size_t k = 0; k < question.offered.size(); k++) {
        const int width = question.offered[k];
        wsprintf(buffer, "%d", width);
        const LRESULT at =
            SendDlgItemMessage(wnd, kProgramPulseList, CB_ADDSTRING, 0, PointerParam(buffer));
        SendDlgItemMessage(wnd, kProgramPulseList, CB_SETITEMDATA, static_cast<WPARAM>(at),
                           width);
        if (static_cast<int>(k) == question.selected)
            selected = static_cast<int>(at);
    }
    // -1 travels as 0xFFFF in the 16-bit wParam and clears the selection.
    SendDlgItemMessage(wnd, kProgramPulseList, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void Confirm(HWND wnd) {
    const LRESULT index = SendDlgItemMessage(wnd, kProgramPulseList, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) {
        GetDlgItemText(wnd, kProgramPulseLabel, buffer, sizeof buffer);
        Message(wnd, "Select %s first", nullptr, MB_ICONEXCLAMATION | MB_OK, buffer);
        SetFocus(GetDlgItem(wnd, kProgramPulseList));
        return;
    }
    const auto width = static_cast<int16_t>(
        SendDlgItemMessage(wnd, kProgramPulseList, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    if (useerase)
        erasetime = width;
    else
        progtime = width;
    EndDialog(wnd, 1);
}

} // namespace

// clang-format off
const DialogTemplate kProgramTemplate{
    kProgramDialog, "Program", 60, 60, 194, 78,
    DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    "MS Sans Serif", 8, 0, kProgramControls};
// clang-format on

int16_t ASSUREDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        InitDialog(wnd, lParam);
        return 1;
    }
    if (msg == WM_COMMAND && wParam == IDOK) {
        Confirm(wnd);
        return 1;
    }
    if (msg == WM_COMMAND && wParam == IDCANCEL) {
        EndDialog(wnd, 0);
        return 1;
    }
    return GRAYDLGPROC(wnd, msg, wParam, lParam);
}
