// Fields of a JEDEC text that the reader skips although they look like fuse data, so that a
// map which lost its L (a digit-first field, "L" with no number, a lower-case "l") is not
// taken for a good one without a word. The reader stays the judge of what is an error.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct TextWarning {
    std::size_t position; // byte index in the text, CR LF counted as two
    std::string message;
};

std::vector<TextWarning> SuspiciousFields(const std::string& text);

// Line and column (from 1) of a byte position; a line ends at LF.
void LineAndColumn(const std::string& text, std::size_t position, int* line, int* column);

} // namespace cli
