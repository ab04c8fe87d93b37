// The classes of a failed verify, tried from the most telling pattern to the least. The array
// is looked at in the chip's own rows (row r, bit b is JEDEC fuse r + b * rows), since a
// broken line of the board shows in how rows and bits are addressed and shifted.
#include "ops/verify_explain.h"

#include <cstdio>
#include <cstring>
#include <string>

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

// The single lines that explained the read-back as well as the one named (a map of many alike
// rows may not tell them apart), as a mask.
int tiedRowLines = 0;

// Rows read as other rows, as row lines stuck at either level make them on the 16V8/20V8
// chips: with line k stuck, rows r and r ^ (1 << k) reach one row of the chip, which keeps the
// later write (the one with bit k set) and is read for both; with two lines, four rows share
// one, and the one with both bits set is written last. A row whose partner lies past the array
// (rows 32 to 39 of a 20V8 with ROW3 stuck high) reaches a row that holds no array row of the
// map, so it tells nothing. A cell that reads erased where its row programs it is forgiven
// (weak cells may come with the line), a cell that reads programmed where the row leaves it
// erased is not; and the rows read as themselves must not explain it already. The mask of the
// lines (one, else two) that explain every row that tells; 0 when none do. `forgiven` counts
// the cells left erased under that mask.
int RowLinesThatExplain(const GALINFO& g, const char* file, const char* chip, int* forgiven) {
    const auto explains = [&](int mask) {
        int told = 0;
        *forgiven = 0;
        for (int r = 0; r < g.rows; ++r) {
            const int partner = r | mask;
            if (partner >= g.rows) continue;
            for (int bit = 0; bit < g.bits; ++bit) {
                const bool c = Fuse(chip, r + bit * g.rows);
                const bool f = Fuse(file, partner + bit * g.rows);
                if (c == f) continue;
                if (!c) return false;
                ++*forgiven;
            }
            ++told;
        }
        return told > 0;
    };
    if (explains(0)) return 0; // every row reads as itself, but for cells left erased
    int lines = 0;
    while ((1 << lines) < g.rows)
        ++lines;
    // Of the lines that explain it, the one that forgives the fewest cells: in a map with
    // many alike rows another line may explain it too, only less well. One line before two.
    int best = 0, fewest = 0;
    tiedRowLines = 0;
    const auto consider = [&](int mask) {
        if (!explains(mask)) return;
        if (best != 0 && *forgiven == fewest) tiedRowLines |= mask;
        if (best == 0 || *forgiven < fewest) {
            best = mask;
            fewest = *forgiven;
            tiedRowLines = 0;
        }
    };
    for (int k = 0; k < lines; ++k)
        consider(1 << k);
    if (best == 0)
        for (int k = 0; k < lines; ++k)
            for (int j = k + 1; j < lines; ++j)
                consider(1 << k | 1 << j);
    if (__builtin_popcount(static_cast<unsigned>(best)) > 1) tiedRowLines = 0;
    *forgiven = fewest;
    return best;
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

// What the last classification found, for its explanation: the row lines, and the
// programmed cells that stayed erased out of those the map programs.
int foundRowLines = 0;
int rowLineWeakCells = 0; // cells left erased besides what the row lines explain
bool configOnRowLines = false; // the type's configuration row is addressed on the row lines
bool foundConfigRowLine = false; // the 22V10's configuration row, addressed on the row lines
int cellsLeft = 0, cellsProgrammed = 0;

// The last failed verify: the map it was of, the chip as read, and whether a write came since.
char failedmap[kFuseMapSize];
char failedread[kFuseMapSize];
GALTYPE failedtype = UNKNOWN;
bool writtensince = false;

} // namespace

void NoteWriteAttempt() {
    writtensince = true;
}

void ForgetFailedVerify() {
    failedtype = UNKNOWN;
    writtensince = false;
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
    int fileOnes = 0;
    for (int f = 0; f < g.fuses; ++f)
        fileOnes += Fuse(file, f);
    const int programmed = g.fuses - fileOnes;
    cellsLeft = programmedLeftErased;
    cellsProgrammed = programmed;
    rowLineWeakCells = 0;
    // Nearly every fuse 0 where the map has many 1s: the data never came back or never went
    // in, and a few weak cells that stayed erased do not change that.
    if (ones == 0 || ones * 10 < fileOnes) return kPatternAllZero;
    if (zeros == 0) return kPatternNothingProgrammed;
    // The array still erased where the map programs it, whatever a row line did to the
    // configuration row's read: no pulse reached the chip.
    bool arrayErased = true, arrayProgrammed = false;
    for (int f = 0; f < arrayEnd; ++f) {
        arrayErased = arrayErased && Fuse(chip, f);
        arrayProgrammed = arrayProgrammed || !Fuse(file, f);
    }
    if (arrayErased && arrayProgrammed) return kPatternNothingProgrammed;

    const bool arrayDiffers = Differs(file, chip, 0, arrayEnd);
    const bool uesDiffers = Differs(file, chip, g.uesfuse, uesEnd);
    // The configuration is what lies outside the array and the UES: behind the UES on the
    // 16V8/20V8, between the array and the UES on the 22V10.
    const bool configDiffers = Differs(file, chip, arrayEnd, g.uesfuse) ||
                               Differs(file, chip, uesEnd, g.fuses);
    // A line of the board explains the pattern before the chip is blamed: its cells failing
    // again is what the same line does at every attempt.
    if (arrayDiffers) {
        if (!RowsDifferIn(g, chip) && RowsDifferIn(g, file)) return kPatternRowsAlike;
        if (Is16V8Family(type) &&
            (foundRowLines = RowLinesThatExplain(g, file, chip, &rowLineWeakCells)) != 0)
            return kPatternRowLine;
        if (OneBitPosition(g, file, chip)) return kPatternBitPosition;
    }
    // The 22V10 family shifts every row address in serially but the configuration row's,
    // which is on the row lines: with one of its lines stuck the configuration's bits go into
    // one array row (serial address 0), and the configuration reads otherwise or that row holds
    // cells programmed that the map leaves erased. Weak cells never program a cell; one
    // damaged cell is one cell.
    foundConfigRowLine = false;
    if (Is22V10Family(type)) {
        int arrayWrong = 0, programmedThere = 0, row = -1;
        bool oneRow = true;
        for (int f = 0; f < arrayEnd; ++f) {
            if (Fuse(file, f) == Fuse(chip, f)) continue;
            ++arrayWrong;
            programmedThere += !Fuse(chip, f);
            if (row >= 0 && f % g.rows != row) oneRow = false;
            row = f % g.rows;
        }
        if (oneRow && arrayWrong > 0 && (configDiffers || (arrayWrong >= 2 && programmedThere > 0))) {
            foundRowLines = g.cfgrow;
            tiedRowLines = 0;
            foundConfigRowLine = true;
            return kPatternRowLine;
        }
    }
    // On the 22V10 family the configuration row alone is addressed on the row lines: a line
    // explains it there as well as a wrong type does, at every attempt.
    configOnRowLines = Is22V10Family(type);
    if (configOnRowLines && !arrayDiffers && configDiffers && !uesDiffers)
        return kPatternConfigOnly;
    if (previous && !Differs(previous, chip, 0, g.fuses)) return kPatternSameCells;
    if (!arrayDiffers && uesDiffers && !configDiffers) return kPatternUesOnly;
    if (!arrayDiffers && configDiffers && !uesDiffers) return kPatternConfigOnly;
    // Cells that should have been programmed stayed erased, and no cell was programmed that
    // should not be: the pulse did not reach every cell, whether few or most stayed erased.
    if (erasedReadProgrammed == 0 && programmedLeftErased > 0) return kPatternScattered;
    return kPatternUnclear;
}

const char* SignatureAddressingNote(int type) {
    if (type <= UNKNOWN || !Is22V10Family(static_cast<GALTYPE>(type))) return "";
    return " (the 22V10's row address travels on SDIN and SCLK: a fault on either reads as no "
           "signature, whichever row line is sound)";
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
        line = "every fuse reads 0 (or nearly): SDOUT does not reach the port (stuck low), every "
               "bit was written as 0 (SDIN stuck low), or the chip reads as secured: run "
               "board-test, or erase the chip and write again";
        break;
    case kPatternRowsAlike:
        line = "every row reads alike: the row address does not reach the chip (a row line, or "
               "SDIN, which carries the 22V10's serial address): run board-test";
        break;
    case kPatternRowLine: {
        std::string lines;
        int count = 0;
        for (int k = 0; k < 6; ++k)
            if (foundRowLines & (1 << k)) {
                lines += (count++ ? " and ROW" : "ROW") + std::to_string(k);
            }
        if (count == 0) lines = "ROW0..ROW5";
        for (int k = 0; k < 6 && !foundConfigRowLine; ++k)
            if (tiedRowLines & (1 << k)) lines += " (or ROW" + std::to_string(k) + ")";
        if (foundConfigRowLine) {
            std::snprintf(text, static_cast<size_t>(size),
                          "the configuration row went to another row: %s, which %s the 22V10's "
                          "configuration row address (%d), stuck or broken: run board-test",
                          lines.c_str(), count > 1 ? "carry" : "carries", foundRowLines);
            return;
        }
        std::snprintf(text, static_cast<size_t>(size),
                      "rows read as other rows: %s %s stuck or broken (rows that differ only "
                      "in %s reach one row of the chip): run board-test%s",
                      count > 1 ? "the row lines" : "the row line", lines.c_str(),
                      count > 1 ? "those address bits" : "that address bit",
                      rowLineWeakCells ? "; besides, some programmed cells stayed erased (VPP "
                                         "may be low too)"
                                       : "");
        return;
    }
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
        line = configOnRowLines
                   ? "only the configuration row differs: its address (16) is the one the "
                     "22V10 takes on the row lines, so ROW4 may be stuck or broken (run "
                     "board-test); else check that the type is right for this chip (detect), "
                     "then erase and write again"
                   : "only the configuration row differs: check that the type is right for this "
                     "chip (detect), then erase and write again";
        break;
    case kPatternSameCells:
        line = "the same cells failed as in the attempt before: those cells are damaged; use "
               "another chip";
        break;
    case kPatternScattered: {
        const bool few = cellsLeft * 4 <= cellsProgrammed;
        std::snprintf(text, static_cast<size_t>(size),
                      "%s (%d of %d) did not program: VPP too low for this chip (its "
                      "signature asks for %d.%02d V: measure VPP at the socket with board-test, "
                      "see \"Setting VPP\" in the help, or in man morvenix-cli) or a worn chip: "
                      "erase and write again",
                      few ? "a few scattered cells" : "many programmed cells", cellsLeft,
                      cellsProgrammed, vpp / 4, (vpp % 4) * 25);
        return;
    }
    case kPatternUnclear:
        line = "the differences follow no pattern: if the chip held another map before, the write "
               "may not have reached it at all (VPP or P/V missing: check VPP at its pin during a "
               "write, and run board-test); else check the cable, the board's supply and that "
               "the chip sits right; erase and write again";
        break;
    }
    std::snprintf(text, static_cast<size_t>(size), "%s", line);
}
