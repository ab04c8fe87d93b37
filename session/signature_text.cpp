// The signature's text forms. The maker byte alone decides the Atmel text of the summary.
#include "session/signature_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "device/maker.h"
#include "ops/signature.h"

const char* const signaturelabels[12] = {"B1", "B2", "B3", "B4", "D1", "D2",
                                         "D3", "D4", "D5", "D6", "D7", "D8"};

namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char c) {
    if (c <= '9') return c - '0';
    if (c >= 'a') return c - 'a' + 10;
    return c - 'A' + 10;
}
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

int HexByte(const char* buffer) {
    const char* p = buffer;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && IsHexDigit(p[2])) p += 2;
    const char* end = buffer; // no digits: nothing was converted
    uint64_t magnitude = 0;
    bool overflow = false;
    if (IsHexDigit(*p)) {
        for (; IsHexDigit(*p); ++p) {
            magnitude = magnitude * 16 + static_cast<uint64_t>(HexValue(*p));
            if (magnitude > 0xFFFFFFFFu) {
                overflow = true;
                magnitude = 0xFFFFFFFFu;
            }
        }
        end = p;
    }
    uint32_t value = static_cast<uint32_t>(magnitude);
    if (overflow)
        value = 0xFFFFFFFFu;
    else if (negative)
        value = 0u - value;
    if (*end != '\0' || value > 255) return -1;
    return static_cast<int>(value);
}

int SignatureByte(const char* text) {
    // A length that is a multiple of 3 is refused outright, so "0A1" and "100" never pass.
    if (std::strlen(text) % 3 == 0) return -1;
    return HexByte(text);
}

std::string SignatureSummary() {
    const MAKER* maker = MakerOfCode(pes[3]);
    std::string out;
    if (!maker) {
        out = " Unknown "; // the voltage goes with it
    } else {
        out = !maker->coded ? "  " : (pes[1] & 0x10) ? "3.3V " : "5V ";
        out += maker->name;
        out += " ";
    }
    out += galinfo[gal].name;
    ParsePES();
    char tail[96];
    std::snprintf(tail, sizeof tail, " VPP=%d.%02dV Prog=%dms Erase=%dms", vpp / 4,
                  (vpp % 4) * 25, progtime, erasetime);
    return out + tail;
}

std::string HexBytes(const uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
        char two[4];
        std::snprintf(two, sizeof two, " %02X", bytes[k]);
        text += two;
    }
    return text;
}

std::string OddSignatureReading() {
    const int count = galinfo[gal].pesbytes;
    bool zeros = true, ones = true;
    for (int k = 0; k < count; ++k) {
        zeros = zeros && pes[k] == 0x00;
        ones = ones && pes[k] == 0xFF;
    }
    char out[160];
    if (zeros || ones) {
        std::snprintf(out, sizeof out, "no chip at all (all %s: \"no chip answers\")",
                      ones ? "FF" : "00");
        return out;
    }
    // A type whose signature spells its name has its maker in the device table.
    if (galinfo[gal].maker == kMakerInPES && MakerOfCode(pes[3]) == nullptr) {
        std::snprintf(out, sizeof out,
                      "a chip of no maker known (maker byte B4 = %02X: \"Unknown or illegal PES\")",
                      pes[3]);
        return out;
    }
    return "";
}
