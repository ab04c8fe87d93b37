// A row line stuck at the level the signature row's address has for it makes a read of the
// address with that bit flipped return the signature row itself; two lines, the address with
// both flipped. So each row the write programs whose address differs from the signature
// row's in one or two bits is read, and one that holds exactly the signature's 64 bits is the
// signature row reached through stuck lines. No array, UES or configuration row of a chip
// holds the signature's bits by chance: an erased row reads all 1. Write PES reads the
// signature before (a socket reading all 1 or all 0 holds no chip, or an erased signature)
// and after (what it wrote must read back).
#include "ops/write_checks.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/globals.h"
#include "notice/message.h"
#include "notice/question.h"
#include "ops/signature.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"

namespace {

// The signature as the check read it before the last write ("A1 86 00 ..."): the bytes that
// restore a signature the write damaged; "" before any.
char before[64] = "";

std::vector<bool> ReadRowBits(int row, int bits) {
    StrobeRow(row);
    std::vector<bool> read(static_cast<size_t>(bits));
    for (int k = 0; k < bits; ++k)
        read[static_cast<size_t>(k)] = ReceiveBit() != 0;
    return read;
}

bool WrittenRow(const GALINFO& g, int row) {
    return row < g.rows || row == g.uesrow || row == g.cfgrow;
}

} // namespace

void ForgetSignatureBeforeTheWrite() {
    before[0] = '\0';
}

std::string SignatureRestoreHint(const unsigned char* now) {
    if (!before[0]) return "";
    std::string bytes;
    for (int k = 0; k < galinfo[gal].pesbytes; ++k) {
        char two[4];
        std::snprintf(two, sizeof two, k ? " %02X" : "%02X", now[k]);
        bytes += two;
    }
    if (bytes == before) return "";
    return std::string("before the last write the signature read ") + before +
           ": if the write damaged it, repair the board, then write-pes " + before +
           " restores it";
}

bool RowLinesKeepTheSignatureRow(HWND wnd) {
    if (!Is16V8Family(gal)) return true;
    const GALINFO& g = galinfo[gal];
    const int bits = 8 * g.pesbytes;
    TurnOn(wnd, kModeReadPES);
    const std::vector<bool> signature = ReadRowBits(g.pesrow, bits);
    int found = 0, from = -1;
    bool blank = true;
    for (bool b : signature)
        blank = blank && b == signature[0];
    for (int mask = 1; mask < 64 && !blank && found == 0; ++mask) {
        if (__builtin_popcount(static_cast<unsigned>(mask)) > 2) continue;
        const int row = g.pesrow ^ mask;
        if (row == g.pesrow || !WrittenRow(g, row)) continue;
        if (ReadRowBits(row, bits) == signature) {
            found = mask;
            from = row;
        }
    }
    TurnOff();
    if (portfailed) return false; // told by the port layer
    // "A1 86 00 ...": each byte after the first takes three characters, the first two.
    before[0] = '\0';
    for (int k = 0; k < g.pesbytes && !blank; ++k) {
        const size_t at = k ? static_cast<size_t>(3 * k - 1) : 0;
        std::snprintf(before + at, sizeof before - at, k ? " %02X" : "%02X", pes[k]);
    }
    if (found == 0) return true;
    std::string lines;
    for (int k = 0; k < 6; ++k)
        if (found & (1 << k))
            lines += std::string(lines.empty() ? "" : " and ") + "ROW" + std::to_string(k) +
                     " stuck at " + ((g.pesrow >> k) & 1 ? "1" : "0");
    Message(wnd,
            "Row %d reads as the signature row (%d): %s would carry the write onto the signature "
            "row, which no erase restores. Nothing was written: repair the board (run "
            "board-test) and write again.",
            "Error", MB_ICONEXCLAMATION, from, g.pesrow, lines.c_str());
    return false;
}

namespace {

unsigned char written[16];

bool Blank(const unsigned char* bytes, int n) {
    bool ones = true, zeros = true;
    for (int k = 0; k < n; ++k) {
        ones = ones && bytes[k] == 0xFF;
        zeros = zeros && bytes[k] == 0x00;
    }
    return ones || zeros;
}

} // namespace

bool SocketAnswersBeforeWritePES(HWND wnd) {
    const int n = galinfo[gal].pesbytes;
    unsigned char now[16];
    ReadPES(wnd, now);
    if (portfailed) return false;
    std::copy(pes, pes + n, written);
    if (!Blank(now, n)) return true;
    // The question shows the bytes the socket gave, not those about to be written.
    std::copy(now, now + n, pes);
    const bool go = Ask(wnd, Question::UnknownSignature) == IDYES;
    std::copy(written, written + n, pes);
    return go;
}

bool SignatureReadsAsWritten(HWND wnd) {
    const int n = galinfo[gal].pesbytes;
    unsigned char now[16];
    ReadPES(wnd, now);
    if (portfailed) return false;
    if (std::equal(now, now + n, written)) return true;
    std::string bytes;
    for (int k = 0; k < n; ++k) {
        char two[4];
        std::snprintf(two, sizeof two, " %02X", now[k]);
        bytes += two;
    }
    Message(wnd,
            "After Write PES the signature reads%s, not the bytes written: no chip took them "
            "(the socket empty, the chip not seated or turned round) or a line of the board is "
            "broken or stuck: run board-test.",
            "Error", MB_ICONEXCLAMATION, bytes.c_str());
    return false;
}
