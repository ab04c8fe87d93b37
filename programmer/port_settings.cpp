// "LPT%d" takes C's automatic base ("0x" hex, a leading 0 octal, else decimal), so "0370" is
// 0xF8, as it always was; a value without digits gives 0, which hides that port, and a value
// past 16 bits is refused with a message and hides it too.
#include "programmer/port_settings.h"

#include <cstdlib>

#include "device/globals.h"
#include "notice/message.h"
#include "notice/program.h"
#include "platform/win.h"
#include "programmer/signal.h"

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

void SavePortSetting() {
    char text[8];
    wsprintf(text, "%d", lpt);
    WriteProfileString(progname, "Port", text);
}
