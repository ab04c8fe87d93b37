// The main window's settings in the [Morvenix] section of the profile: the window's place,
// the chosen port and type and the port addresses. Kept apart from the dialog procedure because their
// parsing rules are many and each is binding.
#pragma once

#include "device/device.h"
#include "platform/windef.h"

// Moves the window to the place stored under "Window", when a full place is stored.
void RestoreWindowPlace(HWND wnd);
// Writes the window's normal (restored) rectangle to "Window".
void SaveWindowPlace(HWND wnd);
// Reads "Port" into lpt and fills the port list (control `list`) from "LPT1".."LPT3" or the
// BIOS printer-port table, selecting the stored port when it is listed.
void ReadPortSettings(HWND wnd, int list);
// The same without a list: lpt and the port addresses alone.
void ReadPortAddresses(HWND wnd);
// Writes lpt to "Port".
void SavePortSetting();
// Selects the type named by "Type" (a name of the device table, in any case) in the type
// list (control `list`); an unknown or missing name selects nothing.
void RestoreTypeSetting(HWND wnd, int list);
// The type "Type" names, UNKNOWN for none.
GALTYPE StoredType();
// The type to select at start in place of the stored one (the emulated chip's, when the
// profile cannot take it); 0 for the stored one.
void StartWithType(int type);
// Writes the name of `type` to "Type".
void SaveTypeSetting(int type);
