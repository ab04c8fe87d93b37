// The programming-parameter dialog, template 4: device, signature and the voltage and pulse
// widths the signature calls for, and the choice of the pulse width for this one operation.
// The list carries its widths in the item data; the caption and OK button name the operation.
// Nothing is stored until OK finds a selection, so Cancel leaves every parameter as it was.
#include <array>
#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "device/maker.h"
#include "notice/program.h"
#include "notice/message.h"
#include "platform/win.h"
#include "programmer/protocol.h"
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

constexpr int kListCount = 14; // programming widths offered: duration[0..13]
constexpr int kEraseCount = 6; // erase widths offered: 12, 25, 50, 100, 200, 400

char buffer[128]; // work buffer for the texts

void ShowDeviceLine(HWND wnd) {
    const GALINFO& info = galinfo[gal];
    // The Atmel parts keep no supply voltage or maker in their signature: the type names the
    // maker. On a GAL a letter of a spelled name is no maker code.
    if (info.maker != kMakerInPES) {
        std::strcpy(buffer, "  ");
        std::strcat(buffer, makers[info.maker].shortname);
    } else {
        const MAKER* maker = MakerOfCode(pes[3]);
        std::strcpy(buffer, (pes[1] & 0x10) ? "3.3V " : "5V ");
        std::strcat(buffer, maker && maker->coded ? maker->shortname : "Unknown");
    }
    std::strcat(buffer, " ");
    std::strcat(buffer, info.name);
    SetDlgItemText(wnd, kProgramDeviceLine, buffer);
}

void ShowSignatureLine(HWND wnd) {
    std::strcpy(buffer, "PES:");
    const int count = galinfo[gal].pesbytes;
    for (int i = 0; i < count && i < static_cast<int>(sizeof pes); i++)
        wsprintf(buffer + std::strlen(buffer), " %02X", pes[i]);
    SetDlgItemText(wnd, kProgramSignatureLine, buffer);
}

void AddPulse(HWND wnd, int width, int current, int* selected) {
    wsprintf(buffer, "%d", width);
    const LRESULT index =
        SendDlgItemMessage(wnd, kProgramPulseList, CB_ADDSTRING, 0, PointerParam(buffer));
    SendDlgItemMessage(wnd, kProgramPulseList, CB_SETITEMDATA, static_cast<WPARAM>(index), width);
    if (width == current) *selected = static_cast<int>(index);
}

void InitDialog(HWND wnd, LPARAM mode) {
    const WORD index = LOWORD(mode);
    const char* text = index < 10 ? caption[index] : "";
    SetWindowText(wnd, text);
    SetDlgItemText(wnd, 1, text);

    ShowDeviceLine(wnd);
    ShowSignatureLine(wnd);
    wsprintf(buffer, "VPP=%d.%02dV Prog-Pulse=%dms Erase-Pulse=%dms", vpp / 4, (vpp % 4) * 25,
             progtime, erasetime);
    SetDlgItemText(wnd, kProgramParameterLine, buffer);

    int selected = -1;
    if (mode == kModeEraseGAL || mode == kModeEraseAll) {
        useerase = 1;
        SetDlgItemText(wnd, kProgramPulseLabel, "Erase-Pulse");
        for (int k = 0; k < kEraseCount; k++)
            AddPulse(wnd, (25 << k) / 2, erasetime, &selected);
    } else {
        useerase = 0;
        SetDlgItemText(wnd, kProgramPulseLabel, "Prog-Pulse");
        for (int k = 0; k < kListCount; k++)
            AddPulse(wnd, duration[k], progtime, &selected);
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

int ConfirmParameters(HWND wnd, int mode) {
    return DialogBoxParam(hInstance, kProgramDialog, wnd, ASSUREDLGPROC, mode);
}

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
