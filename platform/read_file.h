// Reading input files that may be anything a user can name: a FIFO, a device, a directory, a
// file on a failing disk or a file without end. Only regular files are read, they are opened
// without blocking, and at most a given number of bytes is taken, so nothing here can hang
// or grow without bound; every failure comes back as a reason, never as an exception.
#pragma once

#include <cstddef>
#include <string>

// What keeps `path` from being read as a regular file, found without opening it ("" when it
// is one, links followed): "no such file", "is a directory", "is a named pipe (FIFO)", ...
std::string NotARegularFile(const std::string& path);

// Opens a regular file for reading without ever waiting on it; -1 with the reason in *error.
int OpenRegularFile(const std::string& path, std::string* error);

// Reads from `fd` until its end or until `most` bytes are in *bytes; false with the reason in
// *error on a read error. A caller that passes its limit plus one tells "too long" by size.
bool ReadUpTo(int fd, std::size_t most, std::string* bytes, std::string* error);

// Both in one: false with the reason when the file is not a regular file or cannot be read.
bool ReadRegularFile(const std::string& path, std::size_t most, std::string* bytes,
                     std::string* error);
