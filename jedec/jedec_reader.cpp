// The JEDEC reader: a sixteen-state scanner over the text, one character at a time, so that
// the position where it stops is exactly the editor position of the offending character.
// Fuse numbers and the fuse count are held in 16-bit ints; a number that would leave the
// 10000-entry fuse map stops the parse at its digit instead of wrapping, so the scanner can
// never write or sum outside the map.
#include "jedec/jedec_reader.h"

#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_fields.h"
#include "notice/message.h"
#include "notice/question.h"

namespace {

bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
int HexValue(unsigned char c) { // -1 when not a hex digit
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The scanner's states; the state names what the next character may be.
enum : int16_t {
    kHeader,          // before the first '*'
    kSkipField,       // rest of a field that is not interpreted
    kFieldLetter,     // the letter that names a field
    kFuseNumberStart, // first digit of a fuse number, right after 'L'
    kFuseNumber,      // more digits of the fuse number
    kDefaultFuse,     // the 'F' field's fuse state
    kFuseDigits,      // fuse states after an 'L' number
    kAfterQ,          // the letter after 'Q'
    kPinCountStart,   // first digit of "QP"
    kFuseCountStart,  // first digit of "QF"
    kPinCount,        // more digits of the pin count
    kFuseCount,       // more digits of the fuse count
    kAfterCount,      // only white space after a count
    kSecurityFuse,    // the 'G' field's state
    kChecksumStart,   // first hex digit of the 'C' field
    kChecksumDigits,  // more hex digits of the checksum
};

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

FuseMapScan ScanFuseMap(const char* ptr) {
    int16_t state = kHeader, address = 0, lastfuse = 0, pins = 0;
    int checksumpos = 0;
    security = 0;
    checksum = 0;
    const auto StopAt = [&](int at) { return FuseMapScan{at, lastfuse, pins, checksumpos}; };

    int n = 0; // positions are int: a text longer than 32767 characters must not wrap them
    for (; ptr[n] != '\0'; ++n) {
        const unsigned char c = static_cast<unsigned char>(ptr[n]);
        if (c == '*') {
            state = kFieldLetter;
            continue;
        }
        const bool space = IsJEDECBlank(static_cast<char>(c));
        const int d = c - '0';
        switch (state) {
        case kHeader:
        case kSkipField:
            break;
        case kFieldLetter:
            if (space) break;
            switch (c) {
            case 'C':
                checksumpos = n;
                state = kChecksumStart;
                break;
            case 'F':
                state = kDefaultFuse;
                break;
            case 'G':
                state = kSecurityFuse;
                break;
            case 'L':
                address = 0;
                state = kFuseNumberStart;
                break;
            case 'Q':
                state = kAfterQ;
                break;
            default:
                state = kSkipField;
                break;
            }
            break;
        case kFuseNumberStart:
            if (!IsDigit(c)) return StopAt(n);
            address = static_cast<int16_t>(d);
            state = kFuseNumber;
            break;
        case kFuseNumber:
            if (space) {
                state = kFuseDigits;
                break;
            }
            if (!IsDigit(c) || address * 10 + d >= kFuseMapSize) return StopAt(n);
            address = static_cast<int16_t>(address * 10 + d);
            break;
        case kDefaultFuse:
            if (space) break;
            if (c != '0' && c != '1') return StopAt(n);
            memset(fusemap, d, kFuseMapSize);
            state = kSkipField;
            break;
        case kFuseDigits:
            if (space) break;
            if ((c != '0' && c != '1') || address >= kFuseMapSize) return StopAt(n);
            fusemap[address] = static_cast<char>(d);
            ++address;
            break;
        case kAfterQ:
            if (space) break;
            if (c == 'P') {
                pins = 0;
                state = kPinCountStart;
            } else if (c == 'F') {
                lastfuse = 0;
                state = kFuseCountStart;
            } else {
                state = kFieldLetter; // "QV0" and the like: the next character is a field letter
            }
            break;
        case kPinCountStart:
            if (space) break;
            if (!IsDigit(c)) return StopAt(n);
            pins = static_cast<int16_t>(d);
            state = kPinCount;
            break;
        case kFuseCountStart:
            if (space) break;
            if (!IsDigit(c)) return StopAt(n);
            lastfuse = static_cast<int16_t>(d);
            state = kFuseCount;
            break;
        case kPinCount: // only its being zero or not matters
            if (space) {
                state = kAfterCount;
                break;
            }
            if (!IsDigit(c)) return StopAt(n);
            pins = static_cast<int16_t>(pins * 10 + d);
            break;
        case kFuseCount: // summed by CheckSum: never beyond the map
            if (space) {
                state = kAfterCount;
                break;
            }
            if (!IsDigit(c) || lastfuse * 10 + d > kFuseMapSize) return StopAt(n);
            lastfuse = static_cast<int16_t>(lastfuse * 10 + d);
            break;
        case kAfterCount:
            if (!space) return StopAt(n);
            break;
        case kSecurityFuse:
            if (space) break;
            if (c != '0' && c != '1') return StopAt(n);
            security = d;
            state = kSkipField;
            break;
        case kChecksumStart:
            if (space) break;
            if (HexValue(c) < 0) return StopAt(n);
            checksum = static_cast<uint16_t>(HexValue(c));
            state = kChecksumDigits;
            break;
        case kChecksumDigits: // white space ends the field as a '*' would
            if (space) {
                state = kFieldLetter;
                break;
            }
            if (HexValue(c) < 0) return StopAt(n);
            checksum = static_cast<uint16_t>(checksum * 16 + HexValue(c));
            break;
        }
    }

    return StopAt(n);
}

int AskChecksum(HWND wnd, uint16_t given, uint16_t calculated) {
    return Ask(wnd, Question::Checksum, given, calculated);
}
