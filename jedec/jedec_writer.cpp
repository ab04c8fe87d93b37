// The JEDEC writer: a fuse map as the text the reader accepts. The text declares the default
// fuse state 0 and then leaves out every line whose fuses are all 0, which is lossless and
// keeps a mostly blank device short; the largest text (a 22V10 with every fuse 1) is 7266
// characters and always fits in the shared buffer.
#include "jedec/jedec_writer.h"

#include "device/device.h"
#include "jedec/jedec_reader.h"
#include "platform/format.h"
#include "platform/localtime.h"

namespace {

constexpr const char* kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One "L" line for `count` fuses from `k`; it is taken back when all of them are 0.
int FuseLine(char* buffer, int n, int& k, int count, const char* fuses) {
    const int start = n;
    bool zero = true;
    n += wsprintf(buffer + n, "L%04d ", k);
    for (int i = 0; i < count; ++i, ++k) {
        zero = zero && fuses[k] == 0;
        buffer[n++] = static_cast<char>(fuses[k] + '0');
    }
    n += wsprintf(buffer + n, "*\r\n");
    return zero ? start : n;
}

} // namespace

void FormatJEDEC(int gal, const char* fuses, char* buffer) {
    const GALINFO& t = galinfo[gal];
    int n = 0;
    int k = 0;

    // The time text of the C library's clock, day of the month with a leading zero, without
    // its line feed: the counts line brings its own CR LF.
    struct tm now;
    GetLocalTimeNow(&now);
    char time[64];
    wsprintf(time, "%s %s %02d %02d:%02d:%02d %04d", kDays[(now.tm_wday % 7 + 7) % 7],
             kMonths[(now.tm_mon % 12 + 12) % 12], now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec,
             now.tm_year + 1900);
    n += wsprintf(buffer + n, "JEDEC file for %s created on %s", t.name, time);
    n += wsprintf(buffer + n, "\r\n*QP%d*QF%d*QV0*F0*G0*X0*\r\n", t.pins, t.fuses);

    // One line per bit position, across all rows.
    for (int i = 0; i < t.bits; ++i)
        n = FuseLine(buffer, n, k, t.rows, fuses);
    if (t.uesfuse > k) n = FuseLine(buffer, n, k, t.uesfuse - k, fuses);

    // The user signature as bytes for a person to read, then as the fuses the reader takes.
    // Some types (the ATF22V10C) shift each UES byte most significant bit first.
    const int start = n;
    n += wsprintf(buffer + n, "N UES");
    for (int j = 0; j < t.uesbytes; ++j) {
        unsigned ch = 0;
        for (int i = 0; i < 8; ++i) {
            if (fuses[t.uesfuse + 8 * j + i] == 0) continue;
            ch |= 1u << (t.uesmsb ? 7 - i : i);
        }
        n += wsprintf(buffer + n, " %02X", ch);
    }
    n += wsprintf(buffer + n, "*\r\n");
    const int line = n;
    n = FuseLine(buffer, n, k, 8 * t.uesbytes, fuses);
    if (n == line) n = start;

    if (t.fuses > k) n = FuseLine(buffer, n, k, t.fuses - k, fuses);

    n += wsprintf(buffer + n, "N PES");
    for (int i = 0; i < t.pesbytes; ++i)
        n += wsprintf(buffer + n, " %02X", pes[i]);
    n += wsprintf(buffer + n, "*\r\nC%04X\r\n*", CheckSum(t.fuses));
}
