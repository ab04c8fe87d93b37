// The window's Cancel: how it powers the board down in the middle of an operation, and what
// the window then says: that the operation was cancelled, that the board is powered down, and
// what the chip holds now, so the person knows what to do next. A write cut short leaves the
// rows before the one it was at written, that row perhaps in part, and the rest of the map
// (and its configuration) unwritten.
#include <cstring>

#include "platform/format.h"
#include "platform/progress.h"
#include "port/power_rules.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "ui/resources.h"

namespace {

// The pulse under way ends as a pulse ends (STB high, with VCC on), then VPP goes off and VCC
// the rule's time after it, as at the end of every operation; the lines then rest where the
// next power-up expects them.
void PowerDownNow() {
    SetSTB(1);
    SetVPP(0);
    Delay(powerrules::kVppOffBeforeVccOffMillis);
    SetVCC(0);
}

bool Is(const char* operation, int mode) {
    return std::strcmp(operation, caption[mode]) == 0;
}

void DescribeCancel(const char* operation, int row, int rows, char* out, int capacity) {
    char text[512];
    const char* name = operation ? operation : "";
    int n = wsprintf(text, "%s cancelled: the board is powered down. ", name);
    char* rest = text + n;
    if (Is(name, kModeWriteGAL)) {
        if (rows <= 0)
            wsprintf(rest, "Nothing was written.");
        else if (row <= 1)
            wsprintf(rest,
                     "It was at row 1 of %d: row 1 is perhaps written in part, the rest not; "
                     "erase the GAL and write it again.",
                     rows);
        else if (row == 2)
            wsprintf(rest,
                     "It was at row 2 of %d: row 1 is written, row 2 perhaps in part, the rest "
                     "and the configuration not; erase the GAL and write it again.",
                     rows);
        else
            wsprintf(rest,
                     "It was at row %d of %d: rows 1 to %d are written, row %d perhaps in "
                     "part, the rest and the configuration not; erase the GAL and write it "
                     "again.",
                     row, rows, row - 1, row);
    } else if (Is(name, kModeEraseGAL) || Is(name, kModeEraseAll)) {
        wsprintf(rest, "The GAL may be erased in part: erase it again before writing it.");
    } else if (Is(name, kModeBurnSecurity)) {
        wsprintf(
            rest,
            "The security fuse may or may not be programmed; the rest of the chip is as it was.");
    } else if (Is(name, kModeWritePES)) {
        wsprintf(rest, "The signature may be written in part: write it again.");
    } else {
        wsprintf(rest, "Nothing on the chip was changed.");
    }
    std::strncpy(out, text, static_cast<size_t>(capacity - 1));
    out[capacity - 1] = '\0';
}

} // namespace

void InstallCancel() {
    SetCancelPowerDown(PowerDownNow);
    SetCancelNote(DescribeCancel);
}
