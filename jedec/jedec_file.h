// Reading and writing .jed files (STX, text, ETX, transmission checksum), what both faces do
// with them; the window's Load and Save JEDEC, on its editor and file dialogs, are ui/'s.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "device/globals.h"
#include "jedec/jedec_fields.h"
#include "jedec/map_reader.h"
#include "platform/windef.h"

// The .jed file of the `length` characters of text at buffer + 1, made in place: STX before
// them, ETX and four hex digits of transmission checksum after, then a NUL. Returns the
// file's size in bytes (length + 6); the buffer needs length + 7.
int FrameJEDEC(char* buffer, int length);
// Room for STX, the text, ETX and four checksum digits in the 16384-byte buffer, counting the
// NUL: a saved text has at most 16378 characters.
inline constexpr int kTextCapacity = kGalBufferSize - 5;

// The largest design source Load JEDEC and build take: far more than any real one (a few
// kilobytes, mostly comments), a bound all the same, so that a file without end cannot fill
// memory; past it a source is refused at the byte where it passes it.
constexpr std::size_t kSourceLimit = 16 << 20;

// Load JEDEC also opens a design source (a name ending in .pld) once the program installs a
// translator for it: the assembler, installed from app/, so that the system does not depend
// on it. It gives the source's JEDEC text for `type`, or false with a message and the byte
// position of the fault in `source`.
using SourceTranslator = bool (*)(std::string_view source, int type, std::string* text,
                                  std::string* message, int* position);
void InstallSourceTranslator(SourceTranslator translator);

// A .jed file's JEDEC text as Load JEDEC reads it (at most 16384 bytes, STX/ETX framing
// dropped), with what makes it unusable before the reader looks at it: unreadable (`reason`),
// a NUL, a text that runs past what is read or past what the editor takes, or no text at all.
// A source's bytes are taken whole, as they are, from a regular file of up to 16 MiB.
struct JEDECFileText {
    MapRefusal refusal = kMapAccepted;
    int position = 0;
    std::string reason;
    std::string text;
};
JEDECFileText ReadJEDECFile(const char* path, bool source);
// Whether `path` names a design source a translator is installed for, and its translation.
bool IsSourcePath(std::string_view path);
bool TranslateSource(std::string_view source, int type, std::string* text, std::string* message,
                     int* position);
// Load JEDEC also takes a PAL's dump (a map whose fuse count is a PAL's and no GAL's) once the
// program installs a converter for it, from app/: it asks which PAL the dump is and gives the
// GAL map of `type` in `fuses` (Converted), or has told why not (Refused).
enum class DumpResult { NotADump, Converted, Refused };
using DumpConverter = DumpResult (*)(HWND wnd, std::string_view text, int type,
                                     std::vector<char>* fuses);
void InstallDumpConverter(DumpConverter converter);
// Whether a source translator is installed (Load JEDEC then offers .pld files too).
bool OpensSources();
// The installed converter's answer for `text`; NotADump when none is installed.
DumpResult ConvertDump(HWND wnd, std::string_view text, int type, std::vector<char>* fuses);

// The bytes of the JEDEC file ReadJEDECFile read last (the log names the map by them).
extern std::string loadedFileBytes;
// Writes `text` (cut to the 16378 characters a frame has room for) as the .jed file at
// `path`, replacing it only when every byte went through; 0 after telling why not.
int WriteJEDECFile(HWND wnd, const char* path, std::string_view text);
