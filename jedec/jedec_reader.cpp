// The JEDEC reader: a sixteen-state scanner over the text, one character at a time, so that
// the position where it stops is exactly the editor position of the offending character.
// Fuse numbers and the fuse count are held in 16-bit ints; a number that would leave the
// 10000-entry fuse map stops the parse at its digit instead of wrapping, so the scanner can
// never write or sum outside the map.
#include "jedec/jedec_reader.h"

#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "device/message.h"
#include "platform/dialog.h"
#include "ui/resources.h"

namespace {

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
int HexValue(unsigned char c) { // -1 when not a hex digit
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

uint16_t CheckSum(int n) {
    if (n > kFuseMapSize) n = kFuseMapSize;
    uint16_t sum = 0;
    uint8_t byte = 0;
    for (int i = 0; i < n; ++i) {
        if (fusemap[i]) byte |= static_cast<uint8_t>(1 << (i % 8));
        if (i % 8 == 7) {
            sum = static_cast<uint16_t>(sum + byte);
            byte = 0;
        }
    }
    // A partial last byte carries the remaining fuses in its low bits.
    return static_cast<uint16_t>(sum + byte);
}

int ParseFuseMap(HWND wnd, const char* ptr) {
    int16_t state = 0, address = 0, lastfuse = 0, pins = 0;
    int checksumpos = 0;
    security = 0;
    checksum = 0;

    int n = 0; // positions are int: a text longer than 32767 characters must not wrap them
    for (; ptr[n] != '\0'; ++n) {
        const unsigned char c = static_cast<unsigned char>(ptr[n]);
        if (c == '*') {
            state = 2;
            continue;
        }
        const bool space = IsSpace(c);
        const int d = c - '0';
        switch (state) {
        case 0: // header before the first '*'
        case 1: // rest of a field that is not interpreted
            break;
        case 2: // field letter
            if (space) break;
            switch (c) {
            case 'C':
                checksumpos = n;
                state = 14;
                break;
            case 'F':
                state = 5;
                break;
            case 'G':
                state = 13;
                break;
            case 'L':
                address = 0;
                state = 3;
                break;
            case 'Q':
                state = 7;
                break;
            default:
                state = 1;
                break;
            }
            break;
        case 3: // first digit of the fuse number, immediately after 'L'
            if (!IsDigit(c)) return n;
            address = static_cast<int16_t>(d);
            state = 4;
            break;
        case 4: // fuse number
            if (space) {
                state = 6;
                break;
            }
            if (!IsDigit(c) || address * 10 + d >= kFuseMapSize) return n;
            address = static_cast<int16_t>(address * 10 + d);
            break;
        case 5: // default fuse state
            if (space) break;
            if (c != '0' && c != '1') return n;
            memset(fusemap, d, kFuseMapSize);
            state = 1;
            break;
        case 6: // fuse digits
            if (space) break;
            if ((c != '0' && c != '1') || address >= kFuseMapSize) return n;
            fusemap[address] = static_cast<char>(d);
            ++address;
            break;
        case 7: // after 'Q'
            if (space) break;
            if (c == 'P') {
                pins = 0;
                state = 8;
            } else if (c == 'F') {
                lastfuse = 0;
                state = 9;
            } else {
                state = 2; // "QV0" and the like: the next character is a field letter
            }
            break;
        case 8: // first digit of the pin count
            if (space) break;
            if (!IsDigit(c)) return n;
            pins = static_cast<int16_t>(d);
            state = 10;
            break;
        case 9: // first digit of the fuse count
            if (space) break;
            if (!IsDigit(c)) return n;
            lastfuse = static_cast<int16_t>(d);
            state = 11;
            break;
        case 10: // pin count; only its being zero or not matters
            if (space) {
                state = 12;
                break;
            }
            if (!IsDigit(c)) return n;
            pins = static_cast<int16_t>(pins * 10 + d);
            break;
        case 11: // fuse count, summed by CheckSum: never beyond the map
            if (space) {
                state = 12;
                break;
            }
            if (!IsDigit(c) || lastfuse * 10 + d > kFuseMapSize) return n;
            lastfuse = static_cast<int16_t>(lastfuse * 10 + d);
            break;
        case 12: // only white space after a count
            if (!space) return n;
            break;
        case 13: // security fuse
            if (space) break;
            if (c != '0' && c != '1') return n;
            security = d;
            state = 1;
            break;
        case 14: // first hex digit of the checksum
            if (space) break;
            if (HexValue(c) < 0) return n;
            checksum = static_cast<uint16_t>(HexValue(c));
            state = 15;
            break;
        case 15: // checksum digits; white space ends the field as a '*' would
            if (space) {
                state = 2;
                break;
            }
            if (HexValue(c) < 0) return n;
            checksum = static_cast<uint16_t>(checksum * 16 + HexValue(c));
            break;
        }
    }

    if (lastfuse == 0 && pins == 0) return n;
    if (checksum != 0) {
        const uint16_t calculated = CheckSum(lastfuse);
        if (calculated != checksum && Message(wnd, "Checksum given %04X calculated %04X", nullptr,
                                              MB_OKCANCEL, checksum, calculated) == IDCANCEL)
            return checksumpos;
    }
    return n;
}

int CheckJEDEC(HWND wnd) {
    const int p = ParseFuseMap(wnd, galbuffer);
    if (p == static_cast<int>(strlen(galbuffer))) return 1;
    Message(wnd, "Error in JEDEC", nullptr, MB_ICONEXCLAMATION);
    SendDlgItemMessage(wnd, kEditor, EM_SETSEL, 0,
                       MAKELONG(static_cast<WORD>(p), static_cast<WORD>(p)));
    SendMessage(wnd, WM_NEXTDLGCTL, GetDlgItem(wnd, kEditor), 1);
    return 0;
}
