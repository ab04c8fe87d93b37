// The main window's settings in the [Morvenix] section of the profile: the window's place, and
// the port and type lists filled and selected from the stored port and type (which lie below
// the window, programmer/port_settings.h and session/type_setting.h, where morvenix-cli reads
// them too). Kept apart from the dialog procedure because their parsing rules are many and
// each is binding.
#pragma once

#include "platform/windef.h"

// Moves the window to the place stored under "Window", when a full place is stored.
void RestoreWindowPlace(HWND wnd);
// Writes the window's normal (restored) rectangle to "Window".
void SaveWindowPlace(HWND wnd);
// Reads "Port" into lpt and fills the port list (control `list`) from "LPT1".."LPT3" or the
// BIOS printer-port table, selecting the stored port when it is listed.
void ReadPortSettings(HWND wnd, int list);
// Selects the type named by "Type" (a name of the device table, in any case) in the type
// list (control `list`); an unknown or missing name selects nothing.
void RestoreTypeSetting(HWND wnd, int list);
