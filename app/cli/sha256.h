// SHA-256 of a byte string, as hex: the log names the map a chip was written from by its
// bytes, so that chips written from one file are found whatever the file was called.
#pragma once

#include <string>

namespace cli {

std::string Sha256Hex(const std::string& bytes); // 64 lower-case hex digits

} // namespace cli
