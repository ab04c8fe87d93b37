// What the pattern of a failed verify suggests. The board cannot measure anything, so the
// explanation is read off the fuses that came back: which region differs, whether the
// programmed cells stayed erased, whether rows read as other rows or one bit position is
// wrong in every row, and, only when no line of the board explains the pattern, whether the
// same cells failed in the attempt before.
#pragma once

#include "device/device.h"

enum VerifyPattern : int16_t {
    kPatternNone,              // the maps agree
    kPatternNothingProgrammed, // the chip still reads erased where the map programs cells
    kPatternAllZero,           // every fuse reads 0
    kPatternRowsAlike,         // every array row reads the same
    kPatternRowLine,           // rows read as the row that one row line stuck would select
    kPatternBitPosition,       // one bit position wrong in every row
    kPatternUesOnly,           // only the user signature differs
    kPatternConfigOnly,        // only the configuration row differs
    kPatternSameCells,         // the same cells as in the attempt before
    kPatternScattered,         // a few programmed cells stayed erased, nothing else
    kPatternUnclear,           // none of these
};

// Classifies a verify of `chip` against `file` (one byte 0 or 1 per JEDEC fuse of `type`);
// `previous` is the chip as read after the attempt before, or null.
VerifyPattern ClassifyVerifyFailure(GALTYPE type, const char* file, const char* chip,
                                    const char* previous);

// A write of the map in `fusemap` is about to be made: the next failed verify of that map is
// held against the one before the write (the same cells failing twice).
void NoteWriteAttempt();
// A new chip is in the socket (a batch's next): no failure of the chip before it is held
// against this one.
void ForgetFailedVerify();
// Classifies a verify of the chip's map against `map` that follows a write (kPatternNone
// after none), with the chip as read at the last failed verify of the same map before that
// write, where there was one; keeps this one for next.
VerifyPattern ClassifyVerifyAttempt(GALTYPE type, const char* map, const char* chip);

// What a signature that cannot be read says of the type's addressing: for the 22V10 family,
// that its row address travels on SDIN and SCLK; "" for the others.
const char* SignatureAddressingNote(int type);

// One line for the user: the likely cause and what to do. Scattered failures name the
// programming voltage the signature asks for (the global vpp).
void ExplainVerifyPattern(VerifyPattern pattern, char* text, int size);
