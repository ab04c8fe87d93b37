// The texts and the widths of the pulse confirmation, from the device table, the signature and
// the programming parameters in force: the window's parameter dialog shows them, morvenix-cli
// prints them.
#pragma once

#include "session/asker.h"

// The confirmation power-up in `mode` needs (modes kModeWriteGAL to kLastPowerMode).
PulseQuestion PulseQuestionFor(int mode);

// Asks `asker` to confirm the pulse for power-up in `mode`; on a width, stores it (progtime, or
// erasetime for the erase modes) and lets the next power-up in `mode` go ahead. False: the
// operation is abandoned, nothing is driven.
bool ConfirmPulse(Asker& asker, int mode);
