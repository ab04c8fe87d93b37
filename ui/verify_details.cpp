// The hook through which the window's "Verify failed!" box gets its details.
#include "ui/verify_details.h"

#include "platform/win.h"

VERIFYDETAILSPROC verifydetails = nullptr;

void OfferFuseDifferences(int type, const char* file, const char* chip, VerifyPattern pattern) {
    if (verifydetails != nullptr) SetMessageDetails(verifydetails(type, file, chip, pattern));
}
