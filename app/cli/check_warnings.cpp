// Fields start after every "*" (the text before the first one is the header); white space
// before a field's letter belongs to it, as in the reader.
#include "app/cli/check_warnings.h"

namespace cli {
namespace {

bool IsBlank(char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::vector<TextWarning> SuspiciousFields(const std::string& text) {
    std::vector<TextWarning> warnings;
    for (std::size_t star = text.find('*'); star != std::string::npos;
         star = text.find('*', star + 1)) {
        std::size_t i = star + 1;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i >= text.size()) break;
        const char next = i + 1 < text.size() ? text[i + 1] : '*';
        if (IsDigit(text[i]))
            warnings.push_back({i, "a field that starts with a digit is ignored: is its L "
                                   "missing?"});
        else if (text[i] == 'L' && next == '*')
            warnings.push_back({i, "an L without its fuse number is ignored"});
        else if (text[i] == 'l' && IsDigit(next))
            warnings.push_back({i, "a field \"l\" is ignored (field letters are case-sensitive): "
                                   "is it an L?"});
    }
    return warnings;
}

void LineAndColumn(const std::string& text, std::size_t position, int* line, int* column) {
    *line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < position && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++*line;
            start = i + 1;
        }
    *column = static_cast<int>(position - start) + 1;
}

} // namespace cli
