// The signature editor, template 2: one two-digit hex field per signature byte, checked as
// the user types. Whenever every field in use is usable the bytes go straight into pes and the
// programming parameters are derived from them, before Ok; so Cancel keeps the last usable
// bytes typed, and the next opening starts from them. The device is written only by the
// caller, after Ok, and a signature that would make the chip read as no chip, or as one of
// no maker known, only after a question that says so. The summary line has room for a second
// line: the parameters it ends with wrap there rather than being cut.
#include <array>
#include <cstdint>
#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "device/maker.h"
#include "notice/question.h"
#include "ops/signature.h"
#include "session/signature_text.h"
#include "platform/win.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace {

constexpr DWORD kLabel = SS_CENTER | WS_VISIBLE;
constexpr DWORD kField =
    ES_LEFT | ES_AUTOHSCROLL | ES_UPPERCASE | WS_BORDER | WS_TABSTOP | WS_VISIBLE;

// clang-format off
constexpr std::array<ControlTemplate, 2 * kSignatureFields + 3> kSignatureControls{{
    // id  kind                  text   x    y   cx  cy  style
    {200, ControlKind::Static, "B1",    4,   4, 12,  8, kLabel},
    {110, ControlKind::Edit,   "",      4,  14, 14, 12, kField},
    {201, ControlKind::Static, "B2",   19,   4, 12,  8, kLabel},
    {111, ControlKind::Edit,   "",     19,  14, 14, 12, kField},
    {202, ControlKind::Static, "B3",   34,   4, 12,  8, kLabel},
    {112, ControlKind::Edit,   "",     34,  14, 14, 12, kField},
    {203, ControlKind::Static, "B4",   49,   4, 12,  8, kLabel},
    {113, ControlKind::Edit,   "",     49,  14, 14, 12, kField},
    {204, ControlKind::Static, "D1",   64,   4, 12,  8, kLabel},
    {114, ControlKind::Edit,   "",     64,  14, 14, 12, kField},
    {205, ControlKind::Static, "D2",   79,   4, 12,  8, kLabel},
    {115, ControlKind::Edit,   "",     79,  14, 14, 12, kField},
    {206, ControlKind::Static, "D3",   94,   4, 12,  8, kLabel},
    {116, ControlKind::Edit,   "",     94,  14, 14, 12, kField},
    {207, ControlKind::Static, "D4",  109,   4, 12,  8, kLabel},
    {117, ControlKind::Edit,   "",    109,  14, 14, 12, kField},
    {208, ControlKind::Static, "D5",  124,   4, 12,  8, kLabel},
    {118, ControlKind::Edit,   "",    124,  14, 14, 12, kField},
    {209, ControlKind::Static, "D6",  138,   4, 14,  8, kLabel},
    {119, ControlKind::Edit,   "",    139,  14, 14, 12, kField},
    {210, ControlKind::Static, "D7",  154,   4, 12,  8, kLabel},
    {120, ControlKind::Edit,   "",    154,  14, 14, 12, kField},
    {211, ControlKind::Static, "D8",  168,   4, 14,  8, kLabel},
    {121, ControlKind::Edit,   "",    169,  14, 14, 12, kField},
    {100, ControlKind::Static, "",      5,  30, 177, 18, SS_LEFT | WS_VISIBLE},
    {1,   ControlKind::Button, "Ok",   78,  50, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
    {2,   ControlKind::Button, "Cancel", 132, 50, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
}};
// clang-format on

// Checks every field in use; when all are usable, takes them into pes and shows what they
// mean. The first unusable field disables Ok and leaves everything else as it was.
void FieldsChanged(HWND wnd) {
    char text[128];
    const int count = galinfo[gal].pesbytes;
    for (int i = 0; i < count; ++i) {
        const int n = GetDlgItemText(wnd, kSignatureFirstEdit + i, text, sizeof text);
        // A length that is a multiple of 3 is refused outright, so "0A1" and "100" never pass.
        if (n % 3 == 0 || hex(text) < 0) {
            EnableWindow(GetDlgItem(wnd, IDOK), FALSE);
            return;
        }
    }
    EnableWindow(GetDlgItem(wnd, IDOK), TRUE);
    for (int i = 0; i < count; ++i) {
        GetDlgItemText(wnd, kSignatureFirstEdit + i, text, sizeof text);
        pes[i] = static_cast<unsigned char>(hex(text));
    }
    SetDlgItemText(wnd, kSignatureSummary, SignatureSummary().c_str());
}

// The first `count` bytes of pes all `value`.
bool AllBytes(uint8_t value, int count) {
    for (int i = 0; i < count; ++i)
        if (pes[i] != value) return false;
    return true;
}

// Ok: a signature that names a chip goes ahead; another only after Yes to the question.
bool MayWrite(HWND wnd) {
    const std::string what = OddSignatureReading();
    return what.empty() || Ask(wnd, Question::OddSignature, what.c_str()) == IDYES;
}

bool HoldsASignature() {
    const int count = galinfo[gal].pesbytes;
    return !AllBytes(0x00, count) && !AllBytes(0xFF, count);
}

} // namespace

void ReadSignatureWhenNoneHeld(HWND wnd) {
    if (HoldsASignature()) return;
    ReadPES(wnd, pes);
}

// clang-format off
const DialogTemplate kSignatureTemplate{
    kSignatureDialog, "Write PES", 66, 65, 187, 70,
    DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
    "MS Sans Serif", 8, 0, kSignatureControls};
// clang-format on

// As the C library's strtoul in base 16 on a 32-bit machine (session/signature_text.h).
int hex(const char* buffer) {
    return HexByte(buffer);
}

int16_t PROGDLGPROC(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        const int count = galinfo[gal].pesbytes;
        char text[8];
        for (int i = 0; i < count; ++i) {
            wsprintf(text, "%02X", pes[i]);
            SetDlgItemText(wnd, kSignatureFirstEdit + i, text);
        }
        for (int i = count; i < kSignatureFields; ++i) {
            ShowWindow(GetDlgItem(wnd, kSignatureFirstLabel + i), SW_HIDE);
            ShowWindow(GetDlgItem(wnd, kSignatureFirstEdit + i), SW_HIDE);
        }
        // Any command but Ok and Cancel counts as a field change: the opening bytes are
        // checked and summarised as if just typed.
        SendMessage(wnd, WM_COMMAND, 101, 0);
        return 1;
    }
    case WM_COMMAND:
        if (wParam == IDOK) {
            if (MayWrite(wnd)) EndDialog(wnd, 1);
        }
        else if (wParam == IDCANCEL)
            EndDialog(wnd, 0);
        else
            FieldsChanged(wnd);
        return 1;
    default:
        return GRAYDLGPROC(wnd, msg, wParam, lParam);
    }
}
