// morvenix-cli reads the user's WIN.INI (the port addresses "LPT1".."LPT3") but writes
// nothing there: the main window it drives stores "Port" and "Window" as it always does, so
// it is pointed at a private copy in a temporary directory, removed at the end.
#pragma once

namespace cli {

// `copyUser`: start from a copy of the user's win.ini (hardware); otherwise from an empty
// profile (the emulated board, which always sits at LPT1 0x378). False when no temporary
// directory can be made.
bool UsePrivateProfile(bool copyUser);
void RemovePrivateProfile(); // safe to call more than once, also from the interrupt hook

} // namespace cli
