// Loading and saving .jed files (STX, text, ETX, transmission checksum) on the editor
// (control 102) and type list (control 101) of the given window.
#pragma once

#include <string>
#include <string_view>

#include "platform/windef.h"

// The JEDEC text in the bytes of a .jed file, as Load JEDEC takes it: a NUL ends the bytes;
// when they hold an STX, the text starts after the first one and ends at the next ETX;
// without STX all of them are the text, ETX and all. A view into `bytes`.
std::string_view JEDECTextOfFile(std::string_view bytes);

// The .jed file of the `length` characters of text at buffer + 1, made in place: STX before
// them, ETX and four hex digits of transmission checksum after, then a NUL. Returns the
// file's size in bytes (length + 6); the buffer needs length + 7.
int FrameJEDEC(char* buffer, int length);

// Load JEDEC also opens a design source (a name ending in .pld) once the program installs a
// translator for it: the assembler, installed from app/, so that the system does not depend
// on it. It gives the source's JEDEC text for `type`, or false with a message and the byte
// position of the fault in `source`.
using SourceTranslator = bool (*)(std::string_view source, int type, std::string* text,
                                  std::string* message, int* position);
void InstallSourceTranslator(SourceTranslator translator);

void LoadJEDEC(HWND wnd);        // command 3; the text is checked after it is placed
int SaveJEDEC(HWND wnd);         // command 4; 1 when the file was written
int AskSaveBeforeExit(HWND wnd); // 1: the window may close
