// The layout of the version information a program embeds in its executable, so that
// GetFileVersionInfo finds it by the executable's path. The block starts with the 8 bytes of
// kVersionMagic, then a 32-bit little-endian count of the bytes that follow, then pairs of
// NUL-terminated texts (query path, value), e.g. "\StringFileInfo\040904E4\FileVersion", "0.31",
// and an empty text at the end. The reader builds the magic at run time, so that the bytes
// appear in a file only where a block is.
#pragma once

// 'M' 'V' 'X' 'V' 'E' 'R' '0' '1', each byte XOR 0x5A, as stored nowhere else.
constexpr unsigned char kVersionMagicMasked[8] = {0x17, 0x0C, 0x02, 0x0C, 0x1F, 0x08, 0x6A, 0x6B};
constexpr unsigned char kVersionMagicMask = 0x5A;

#include <string>
#include <utility>
#include <vector>

// A complete block holding these (query path, value) pairs, built at run time: for tests
// and tools that write a file with version information.
std::string MakeVersionBlock(const std::vector<std::pair<std::string, std::string>>& entries);
