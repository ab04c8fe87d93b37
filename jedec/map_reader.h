// The one reader of a fuse map's text, for the window and morvenix-cli alike: it parses the
// text into `fusemap` and reports in `mapreport` everything a user must know about it, with
// positions in the text (editor positions, CR LF counted as two). What needs a person (switch
// to the type the map is for? take a map whose checksum does not match?) is a named question.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windef.h"

// Why a map was refused. Nothing is written from a refused map.
enum MapRefusal : int16_t {
    kMapAccepted,
    kMapUnreadable,    // the file could not be opened or read (`reason`)
    kMapNoText,        // nothing but blanks, or nothing at all
    kMapRunsPast,      // the file's text goes on past the bytes Load JEDEC reads
    kMapTooLong,       // more characters than Write GAL and Verify GAL take from the editor
    kMapNulByte,       // a NUL byte cut the text short, at `position`
    kMapNoFuseField,   // no L or F field: no fuse map at all
    kMapFuseCount,     // QF is not a count the type accepts (`countType`: whose it is)
    kMapSyntax,        // the text is not accepted at `position`
    kMapCutShort,      // the text ends inside a field, at `position`: a file cut short
    kMapPowerDownFuse, // an ATF22V10C map that sets the power-down fuse
    kMapChecksum,      // the checksum question was answered Cancel; `position`: its C
    kMapPalDump,       // no QF, and the fuses end at a PAL's count short of the type's mode
                       // fuses (`fuses`: that count): a PAL's dump, to be converted
};

struct MapWarning {
    int position;
    std::string text;
};

struct MapReport {
    MapRefusal refusal = kMapAccepted;
    int position = 0;
    std::string reason;       // kMapUnreadable: the system's reason
    int textLength = 0;       // characters of the text (kMapTooLong)
    std::string fuseCountQF;  // the QF digits as written, "" without QF
    std::string fuseCountDec; // the same without leading zeros
    int type = 0;             // the type the map was read for: the selected one, or QF's
    int countType = 0;        // the type QF is the count of, 0 when none is
    int fuses = 0;            // the map's fuse count: QF, or without it the type's
    uint16_t checksumGiven = 0, checksumCalculated = 0;
    bool checksumDiffers = false; // a C field the fuses do not match (verified only with QF or QP)
    std::vector<MapWarning> warnings;
};

// The report of the last map the system read (Load JEDEC, Write GAL, Verify GAL).
extern MapReport mapreport;

// The type a fuse count belongs to: the first in the table with it; 5828 (a 22V10 map
// without its UES) the GAL22V10, 5893 (with the power-down fuse) the ATF22V10C; 0 for none.
int TypeOfFuseCount(long count);
// Whether a map of `count` fuses is one for `type`.
bool FuseCountFits(int type, long count);

// The fuse counts of the bipolar PALs' dumps (the PAL table, logic/pal_types.cpp, is checked
// against them when it is built): a map of one of these counts and of no GAL's is a dump, for
// the PAL-to-GAL conversion, not a map to write as it is.
inline constexpr int kPalDumpFuseCounts[] = {192, 224, 320, 328, 384, 390, 448, 452, 480, 512,
                                             514, 560, 640, 720, 1600, 2048, 2056, 2560, 5828};
constexpr bool IsPalDumpFuseCount(int count) {
    for (int c : kPalDumpFuseCounts)
        if (c == count) return true;
    return false;
}

// A PAL's dump that gives no QF (as real dumps often do), read for `type`: its L fields end
// exactly at a PAL's fuse count that is no GAL's, before the first of the type's mode fuses,
// and no F1 sets those. Its fuse count then, else 0. A GAL map without QF reaches its mode
// fuses (an F1 counts), so it is never taken for one.
int PalDumpWithoutCount(std::string_view text, int type);

// Reads `text` for device type `type` (0: none selected) into `fusemap`, `security` and
// `checksum`, and fills `report`, asking nobody: a checksum that does not match is only
// noted, a fuse count of another type is a refusal.
void ReadMapText(const char* text, int type, MapReport* report);

// After Load JEDEC took a map with warnings: "Warning in JEDEC" with the first six places.
void TellMapWarnings(HWND wnd, const MapReport& report);

// Reads `text` for the selected type into `fusemap` and mapreport with the questions a map
// asks: a fuse count of another type (on OK `select` takes that type up and the text is read
// again for it), then a checksum that does not match. 1 when the map may be used; a refusal
// is left in mapreport, not shown.
int ReadMapAsking(HWND wnd, const char* text, const std::function<void(int type)>& select);

// Shows the refusal in mapreport ("Error in JEDEC", the caret put at the fault, or the
// reason); 1 when there is none.
int ShowMapRefusal(HWND wnd);
// Where the caret goes after "Error in JEDEC": the window installs its editor's; with none
// installed (a face without an editor) the message is all.
using FAULTCARETPROC = void (*)(HWND wnd, int position);
extern FAULTCARETPROC faultCaret;

// Load JEDEC's own refusals of a file's text: noted in mapreport and shown as "Error in
// JEDEC" with the caret at `position`.
void RefuseMapAt(HWND wnd, MapRefusal refusal, int position);
