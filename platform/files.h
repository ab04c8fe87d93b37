// The _l file calls on POSIX descriptors. _lopen opens regular files only, never waiting on a
// FIFO or a device. _lcreat starts a replacement of the target (platform/replace_file.h) and
// _lclose puts it in place only when every write went through, so a failed save never
// destroys the file that was there; _lclose then returns HFILE_ERROR.
#pragma once

#include <string>

#include "platform/windef.h"

constexpr HFILE HFILE_ERROR = -1;
constexpr int OF_READ = 0;

HFILE _lopen(const char* path, int mode);
UINT _lread(HFILE file, void* buffer, UINT count); // HFILE_ERROR as UINT on failure
HFILE _lcreat(const char* path, int attributes);
UINT _lwrite(HFILE file, const void* buffer, UINT count); // bytes written
HFILE _lclose(HFILE file);

// Why the last _lopen, _lread, _lcreat, _lwrite or _lclose that failed did ("" after a success), for a
// program that can say more than the system's own message.
std::string LastFileError();

// For a program that saves to standard output: the next _lcreat, whatever path it names,
// writes to a duplicate of `fd` instead of replacing a file, so the bytes are exactly those a
// file would get (-1: no redirection).
void RedirectNextCreate(int fd);

// Fault injection for tests: after `bytes` more bytes every write comes up short (-1: off);
// a read fails after the file was opened while `fail` is set.
void InjectWriteLimit(long bytes);
void InjectReadFailure(bool fail);
