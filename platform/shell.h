// The program's surroundings: its own path, its version information, the shell's opener.
#pragma once

#include "platform/windef.h"

int GetModuleFileName(HINSTANCE instance, char* out, int capacity);

// Version information is read from the executable file itself (a block the program embeds,
// see version_block.h); a file without it gives size 0.
DWORD GetFileVersionInfoSize(const char* path, DWORD* handle);
BOOL GetFileVersionInfo(const char* path, DWORD handle, DWORD size, void* data);
BOOL VerQueryValue(const void* block, const char* subBlock, void** value, UINT* length);

// "open" hands the file to the desktop's opener; a result below 32 is an error
// (2: file not found).
HINSTANCE ShellExecute(HWND owner, const char* operation, const char* file,
                       const char* parameters, const char* directory, int showCmd);
