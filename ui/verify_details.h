// The fuses a failed verify found different, as the details of its "Verify failed!" box. The
// text is the program's to make (it names configuration fuses by the logic layout, which lies
// beside the system): the window program installs its maker; without one the box has none.
#pragma once

#include "ops/verify_explain.h"

// Makes the details for a verify of type `type` in which `file` (the map the editor holds)
// and `chip` (what Read GAL read back) differ, with the likely cause `pattern` names (none for
// kPatternNone).
using VERIFYDETAILSPROC = const char* (*)(int type, const char* file, const char* chip,
                                          VerifyPattern pattern);
extern VERIFYDETAILSPROC verifydetails;

// Gives the next message box those details.
void OfferFuseDifferences(int type, const char* file, const char* chip, VerifyPattern pattern);
