// The profile (WIN.INI): the file win.ini in $XDG_CONFIG_HOME/morvenix/ (~/.config/morvenix/
// by default), or a private text in memory. Section and key names compare without regard to
// case; a write keeps every other line of the file as it was and replaces the file
// atomically.
#pragma once

#include <string>

#include "platform/windef.h"

UINT GetProfileInt(const char* section, const char* key, int fallback);
int GetProfileString(const char* section, const char* key, const char* fallback, char* out,
                     int capacity);
BOOL WriteProfileString(const char* section, const char* key, const char* value);

// The file in use; tests and tools may point it elsewhere ("" returns to the default).
void SetProfilePath(const std::string& path);
// From now on the profile lives in memory, starting from the text of the file in use
// (`keepText`, empty when that cannot be read) or empty: reads and writes never touch a file
// again, and nothing is left behind however the program ends. SetProfilePath returns to a
// file.
void MoveProfileToMemory(bool keepText);
std::string ProfilePath();
