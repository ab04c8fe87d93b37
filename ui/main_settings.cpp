// The main window's profile keys. "Window" holds four unsigned 16-bit numbers, so a window
// partly off the left or top edge is stored as 65532 for -4 and comes back at the same place;
// a value with fewer than four numbers is ignored rather than half applied.
#include "ui/main_settings.h"

#include <cstdio>

#include "device/device.h"
#include "device/globals.h"
#include "notice/program.h"
#include "platform/win.h"
#include "programmer/port_settings.h"
#include "programmer/signal.h"
#include "session/type_setting.h"

void RestoreWindowPlace(HWND wnd) {
    char text[40];
    if (GetProfileString(progname, "Window", "", text, sizeof text) < 1) return;
    unsigned left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(text, "%u%u%u%u", &left, &top, &right, &bottom) != 4) return;
    // Coordinates are 16-bit: 65532 is -4.
    const int16_t l = static_cast<int16_t>(left), t = static_cast<int16_t>(top);
    const int16_t r = static_cast<int16_t>(right), b = static_cast<int16_t>(bottom);
    MoveWindow(wnd, l, t, r - l, b - t, FALSE);
}

void SaveWindowPlace(HWND wnd) {
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    if (!GetWindowPlacement(wnd, &place)) return;
    const RECT& r = place.rcNormalPosition;
    char text[40];
    wsprintf(text, "%u %u %u %u", static_cast<unsigned>(static_cast<uint16_t>(r.left)),
             static_cast<unsigned>(static_cast<uint16_t>(r.top)),
             static_cast<unsigned>(static_cast<uint16_t>(r.right)),
             static_cast<unsigned>(static_cast<uint16_t>(r.bottom)));
    WriteProfileString(progname, "Window", text);
}

void ReadPortSettings(HWND wnd, int list) {
    ReadPortAddresses(wnd);
    for (int i = 0; i < 3; ++i) {
        if (lptport[i] == 0) continue;
        char text[16];
        wsprintf(text, "LPT%d: %04x", i + 1, static_cast<unsigned>(lptport[i]));
        const LRESULT index = SendDlgItemMessage(wnd, list, CB_ADDSTRING, 0, PointerParam(text));
        if (index < 0) continue;
        SendDlgItemMessage(wnd, list, CB_SETITEMDATA, static_cast<WPARAM>(index), i);
        if (i == lpt) SendDlgItemMessage(wnd, list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

void RestoreTypeSetting(HWND wnd, int list) {
    const GALTYPE type = StoredType();
    if (type == UNKNOWN) return;
    // The list holds the types in their table order: position type - 1.
    SendDlgItemMessage(wnd, list, CB_SETCURSEL, static_cast<WPARAM>(type - 1), 0);
    gal = type;
}
