// An assembled map as the program writes every map: its JEDEC text from the system's writer
// (header, fields and fuse checksum as Save JEDEC would hold them) and the .jed file's bytes
// in Save JEDEC's framing; and the hook through which Load JEDEC opens a source.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace assembler {

// The JEDEC text of `fuses` (one entry per fuse number) for `type`.
std::string JedecText(int type, const std::vector<char>& fuses);

// The bytes of the .jed file holding `text`: STX, the text, ETX, the transmission checksum.
std::string JedecFile(std::string_view text);

// Load JEDEC's source translator: the JEDEC text of the source in `source` for `type` (the
// source's own device when 0), or false with a message naming the line and the fault's byte
// position in `source`.
bool SourceToJEDEC(std::string_view source, int type, std::string* text, std::string* message,
                   int* position);

} // namespace assembler
