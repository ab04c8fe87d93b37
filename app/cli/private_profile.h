// morvenix-cli reads the user's WIN.INI (the port addresses "LPT1".."LPT3") but writes
// nothing there: the main window it drives stores "Port" and "Window" as it always does, so
// it is given a private profile that lives in memory. Nothing is made on disk, so no
// temporary directory is needed and none can be left behind, whatever ends the run.
#pragma once

namespace cli {

// `copyUser`: start from the text of the user's win.ini (hardware); otherwise from an empty
// profile (the emulated board, which always sits at LPT1 0x378). A user profile that cannot
// be read gives an empty one, as it would give the window its defaults.
void UsePrivateProfile(bool copyUser);

} // namespace cli
