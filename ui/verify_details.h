// The fuses a failed verify found different, as the details of its "Verify failed!" box: one
// line per fuse (at most 32), where it lies, and the count per region.
#pragma once

#include "ops/verify_explain.h"

// Gives the next message box the list of the fuses of type `type` in which `file` (the map
// the editor holds) and `chip` (what Read GAL read back) differ, and the likely cause their
// pattern names (none for kPatternNone).
void OfferFuseDifferences(int type, const char* file, const char* chip, VerifyPattern pattern);
