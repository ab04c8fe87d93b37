// The main window's profile keys. "Window" holds four unsigned 16-bit numbers, so a window
// partly off the left or top edge is stored as 65532 for -4 and comes back at the same place;
// a value with fewer than four numbers is ignored rather than half applied. "LPT%d" takes C's
// automatic base ("0x" hex, a leading 0 octal, else decimal), so "0370" is 0xF8, as it always
// was; a value without digits gives 0, which hides that port, and a value past 16 bits is
// refused with a message and hides it too. "Type" holds a type's name, as the type list shows
// it, so that the file reads the same whatever the list's order.
#include "ui/main_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "notice/program.h"
#include "notice/message.h"
#include "platform/win.h"
#include "programmer/signal.h"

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

void ReadPortAddresses(HWND wnd) {
    // An index outside 0..2 is kept as read; the signal layer skips port access for it.
    lpt = static_cast<int16_t>(GetProfileInt(progname, "Port", 1));
    const uint16_t* bios = PrinterPortTable();
    for (int i = 0; i < 3; ++i) {
        char key[8];
        wsprintf(key, "LPT%d", i + 1);
        GetProfileString(progname, key, "", galbuffer, kGalBufferSize);
        if (galbuffer[0] != '\0') {
            const unsigned long base = std::strtoul(galbuffer, nullptr, 0);
            // An I/O address has 16 bits: cut to them, a larger value would name a port the
            // user never named.
            if (base > 0xFFFF) {
                Message(wnd, "LPT%d=%s in WIN.INI is no port address (it needs more than 16 "
                             "bits): the port is left out",
                        nullptr, MB_ICONEXCLAMATION, i + 1, galbuffer);
                lptport[i] = 0;
                continue;
            }
            lptport[i] = static_cast<int>(base);
        } else
            lptport[i] = bios != nullptr ? bios[i] : 0;
    }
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

void SavePortSetting() {
    char text[8];
    wsprintf(text, "%d", lpt);
    WriteProfileString(progname, "Port", text);
}

namespace {

bool SameNameAnyCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        const char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

} // namespace

namespace {
int startType = 0; // UNKNOWN: the stored type
} // namespace

void StartWithType(int type) {
    startType = type;
}

GALTYPE StoredType() {
    if (startType > UNKNOWN && startType <= ATF22V10C) return static_cast<GALTYPE>(startType);
    char name[16];
    GetProfileString(progname, "Type", "", name, sizeof name);
    for (int type = GAL16V8; type <= ATF22V10C; ++type)
        if (SameNameAnyCase(name, galinfo[type].name)) return static_cast<GALTYPE>(type);
    return UNKNOWN;
}

void RestoreTypeSetting(HWND wnd, int list) {
    const GALTYPE type = StoredType();
    if (type == UNKNOWN) return;
    // The list holds the types in their table order: position type - 1.
    SendDlgItemMessage(wnd, list, CB_SETCURSEL, static_cast<WPARAM>(type - 1), 0);
    gal = type;
}

void SaveTypeSetting(int type) {
    if (type <= UNKNOWN || type > ATF22V10C) return;
    WriteProfileString(progname, "Type", galinfo[type].name);
}
