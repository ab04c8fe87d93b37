// The classes of a failed verify, tried from the most telling pattern to the least. The array
// is looked at in the chip's own rows (row r, bit b is JEDEC fuse r + b * rows), since a
// broken line of the board shows in how rows and bits are addressed and shifted.
#include "ops/verify_explain.h"

#include <cstdio>
#include <cstring>

#include "device/globals.h"

namespace {

bool Fuse(const char* map, int f) {
    return map[f] != 0;
}

bool Differs(const char* file, const char* chip, int from, int to) {
    for (int f = from; f < to; ++f)
        if (Fuse(file, f) != Fuse(chip, f)) return true;
    return false;
}

bool RowEquals(const GALINFO& g, const char* a, int ra, const char* b, int rb) {
    for (int bit = 0; bit < g.bits; ++bit)
        if (Fuse(a, ra + bit * g.rows) != Fuse(b, rb + bit * g.rows)) return false;
    return true;
}

bool RowsDifferIn(const GALINFO& g, const char* map) {
    for (int r = 1; r < g.rows; ++r)
        if (!RowEquals(g, map, r, map, 0)) return true;
    return false;
}

// Rows read as other rows, as a row line stuck at either level makes them on the 16V8/20V8
// chips: with line k stuck, rows r and r ^ (1 << k) reach one row of the chip, which keeps the
// later write (the one with bit k set) and is read for both. A row whose partner lies past
// the array (rows 32 to 39 of a 20V8 with ROW3 stuck high) reaches a row that holds no array
// row of the map, so it tells nothing. True when one line explains every row that tells.
bool OneRowLineExplains(const GALINFO& g, const char* file, const char* chip) {
    for (int k = 0; (1 << k) < g.rows; ++k) {
        bool explains = true;
        int told = 0;
        for (int r = 0; r < g.rows && explains; ++r) {
            const int partner = r | (1 << k);
            if (partner >= g.rows) continue;
            explains = RowEquals(g, chip, r, file, partner);
            ++told;
        }
        if (explains && told > 0) return true;
    }
    return false;
}

// The bit positions (within a row) of the differing array fuses: true when they are one
// position, wrong in at least half the rows.
bool OneBitPosition(const GALINFO& g, const char* file, const char* chip) {
    int position = -1, rowsWrong = 0;
    for (int r = 0; r < g.rows; ++r) {
        bool wrong = false;
        for (int bit = 0; bit < g.bits; ++bit) {
            const int f = r + bit * g.rows;
            if (Fuse(file, f) == Fuse(chip, f)) continue;
            if (position >= 0 && position != bit) return false;
            position = bit;
            wrong = true;
        }
        rowsWrong += wrong;
    }
    return position >= 0 && rowsWrong * 2 >= g.rows;
}

// The last failed verify: the map it was of, the chip as read, and whether a write came since.
char failedmap[kFuseMapSize];
char failedread[kFuseMapSize];
GALTYPE failedtype = UNKNOWN;
bool writtensince = false;

} // namespace

void NoteWriteAttempt() {
    writtensince = true;
}

VerifyPattern ClassifyVerifyAttempt(GALTYPE type, const char* map, const char* chip) {
    const size_t fuses = static_cast<size_t>(galinfo[type].fuses);
    const bool again = writtensince && failedtype == type && memcmp(failedmap, map, fuses) == 0;
    // Without a write before it, a verify that fails mostly meets a chip that holds another
    // map: its pattern says nothing of the board.
    const VerifyPattern pattern =
        writtensince ? ClassifyVerifyFailure(type, map, chip, again ? failedread : nullptr)
                     : kPatternNone;
    failedtype = memcmp(map, chip, fuses) == 0 ? UNKNOWN : type;
    memcpy(failedmap, map, fuses);
    memcpy(failedread, chip, fuses);
    writtensince = false;
    return pattern;
}

VerifyPattern ClassifyVerifyFailure(GALTYPE type, const char* file, const char* chip,
                                    const char* previous) {
    const GALINFO& g = galinfo[type];
    const int arrayEnd = g.rows * g.bits;
    const int uesEnd = g.uesfuse + 8 * g.uesbytes;
    if (!Differs(file, chip, 0, g.fuses)) return kPatternNone;

    int zeros = 0, ones = 0, programmedLeftErased = 0, erasedReadProgrammed = 0;
    for (int f = 0; f < g.fuses; ++f) {
        Fuse(chip, f) ? ++ones : ++zeros;
        if (!Fuse(file, f) && Fuse(chip, f)) ++programmedLeftErased;
        if (Fuse(file, f) && !Fuse(chip, f)) ++erasedReadProgrammed;
    }
    if (ones == 0) return kPatternAllZero;
    if (zeros == 0) return kPatternNothingProgrammed;

    if (previous && !Differs(previous, chip, 0, g.fuses)) return kPatternSameCells;

    const bool arrayDiffers = Differs(file, chip, 0, arrayEnd);
    const bool uesDiffers = Differs(file, chip, g.uesfuse, uesEnd);
    const bool configDiffers = Differs(file, chip, uesEnd, g.fuses);
    if (arrayDiffers) {
        if (!RowsDifferIn(g, chip) && RowsDifferIn(g, file)) return kPatternRowsAlike;
        if (Is16V8Family(type) && OneRowLineExplains(g, file, chip)) return kPatternRowLine;
        if (OneBitPosition(g, file, chip)) return kPatternBitPosition;
    } else if (uesDiffers && !configDiffers) {
        return kPatternUesOnly;
    } else if (configDiffers && !uesDiffers) {
        return kPatternConfigOnly;
    }
    // Cells that should have been programmed stayed erased, a few of them, and no cell was
    // programmed that should not be: the pulse did not reach every cell.
    const int programmed = g.fuses - [&] {
        int erased = 0;
        for (int f = 0; f < g.fuses; ++f)
            erased += Fuse(file, f);
        return erased;
    }();
    if (erasedReadProgrammed == 0 && programmedLeftErased * 4 <= programmed)
        return kPatternScattered;
    return kPatternUnclear;
}

void ExplainVerifyPattern(VerifyPattern pattern, char* text, int size) {
    const char* line = "";
    switch (pattern) {
    case kPatternNone:
        line = "the chip holds the map";
        break;
    case kPatternNothingProgrammed:
        line = "nothing was programmed: the chip still reads erased. The programming voltage "
               "does not reach the chip (check VPP at its pin during a write, the VPP switch and "
               "its supply), or P/V or SDIN does not: run board-test";
        break;
    case kPatternAllZero:
        line = "every fuse reads 0: SDOUT does not reach the port (stuck low), every bit was "
               "written as 0 (SDIN stuck low), or the chip is secured: run board-test, or erase "
               "the chip and write again";
        break;
    case kPatternRowsAlike:
        line = "every row reads alike: the row address does not reach the chip (a row line, or "
               "SDIN, which carries the 22V10's serial address): run board-test";
        break;
    case kPatternRowLine:
        line = "rows read as other rows: one row line (ROW0..ROW5) is stuck or broken: run "
               "board-test";
        break;
    case kPatternBitPosition:
        line = "one bit position is wrong in every row: a bit lost or added in the shift (SCLK, "
               "SDIN or SDOUT unreliable: a long cable, a missing ground, a slow edge): check "
               "the cable and run board-test";
        break;
    case kPatternUesOnly:
        line = "only the user signature (UES) differs: write again; if it stays, the chip's UES "
               "row is worn";
        break;
    case kPatternConfigOnly:
        line = "only the configuration row differs: check that the type is right for this chip "
               "(detect), then erase and write again";
        break;
    case kPatternSameCells:
        line = "the same cells failed as in the attempt before: those cells are damaged; use "
               "another chip";
        break;
    case kPatternScattered: {
        std::snprintf(text, static_cast<size_t>(size),
                      "a few scattered cells did not program: VPP too low for this chip (its "
                      "signature asks for %d.%02d V: measure VPP at the socket with board-test, "
                      "see setting VPP in the help) or a worn chip: erase and write again",
                      vpp / 4, (vpp % 4) * 25);
        return;
    }
    case kPatternUnclear:
        line = "the differences follow no pattern: check the cable, the board's supply and that "
               "the chip sits right; erase and write again";
        break;
    }
    std::snprintf(text, static_cast<size_t>(size), "%s", line);
}
