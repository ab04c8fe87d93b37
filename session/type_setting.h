// The selected type as the profile keeps it: "Type" in the [Morvenix] section holds a type's
// name, as the type list shows it, so that the file reads the same whatever the list's order.
// Both programs start with it when no type is given; the window writes the user's choice back.
#pragma once

#include "device/device.h"

// The type "Type" names (a name of the device table, in any case), UNKNOWN for none; or the
// type StartWithType set.
GALTYPE StoredType();
// The type to select at start in place of the stored one (the emulated chip's, when the
// profile cannot take it); 0 for the stored one.
void StartWithType(int type);
// Writes the name of `type` to "Type".
void SaveTypeSetting(int type);
