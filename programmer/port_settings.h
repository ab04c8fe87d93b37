// The port selection as the profile keeps it in the [Morvenix] section: "Port" names the
// selected port (lpt) and "LPT1".."LPT3" their I/O bases (lptport). Both programs read them
// before a command; the window also writes the port the user picked back.
#pragma once

#include "platform/windef.h"

// Reads "Port" into lpt and the port addresses into lptport: each "LPTn" that is set, else the
// BIOS printer-port table's entry. A refused address is told in a box owned by `wnd`.
void ReadPortAddresses(HWND wnd);
// Writes lpt to "Port".
void SavePortSetting();
