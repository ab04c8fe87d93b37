// The JEDEC text's fields are split at '*' only: a '*' never appears inside a field, so no
// field needs to be understood to find the next one. Files from old DOS tools end their
// lines with CR alone, so lines end at CR as well as at LF.
#include "jedec/jedec_fields.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool IsJEDECBlank(char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

std::string_view JEDECTextOfFile(std::string_view bytes) {
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    const size_t stx = text.find(kSTX);
    if (stx == std::string_view::npos) return text;
    text.remove_prefix(stx + 1);
    return text.substr(0, text.find(kETX));
}

int HiddenByNul(std::string_view bytes) {
    const size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) return -1;
    const std::string_view text = JEDECTextOfFile(bytes);
    // A text that ended at its ETX before the NUL lost nothing; NULs alone after it are
    // padding.
    if (text.data() + text.size() != bytes.data() + nul) return -1;
    if (bytes.find_first_not_of('\0', nul) == std::string_view::npos) return -1;
    return static_cast<int>(text.size());
}

std::vector<JEDECField> JEDECFields(std::string_view text) {
    std::vector<JEDECField> fields;
    const int length = static_cast<int>(text.size());
    size_t star = text.find('*');
    while (star != std::string_view::npos) {
        const size_t next = text.find('*', star + 1);
        const int end = next == std::string_view::npos ? length : static_cast<int>(next);
        int start = static_cast<int>(star) + 1;
        while (start < end && IsJEDECBlank(text[static_cast<size_t>(start)]))
            ++start;
        if (start < end) fields.push_back({start, end, next != std::string_view::npos});
        star = next;
    }
    return fields;
}

bool HasFuseField(std::string_view text) {
    for (const JEDECField& f : JEDECFields(text)) {
        const char letter = text[static_cast<size_t>(f.start)];
        if (letter == 'L' || letter == 'F') return true;
    }
    return false;
}

int FuseDataEnd(std::string_view text) {
    int end = 0;
    for (const JEDECField& f : JEDECFields(text)) {
        if (text[static_cast<size_t>(f.start)] != 'L') continue;
        int p = f.start + 1;
        const std::string_view number = JEDECDigits(text, &p, f.end);
        if (number.empty() || number.size() > 5) continue;
        int fuse = 0;
        for (char c : number)
            fuse = fuse * 10 + (c - '0');
        for (; p < f.end; ++p)
            if (text[static_cast<size_t>(p)] == '0' || text[static_cast<size_t>(p)] == '1') ++fuse;
        if (fuse > end) end = fuse;
    }
    return end;
}

std::string_view JEDECDigits(std::string_view text, int* pos, int end) {
    while (*pos < end && IsJEDECBlank(text[static_cast<size_t>(*pos)]))
        ++*pos;
    const int first = *pos;
    while (*pos < end && IsDigit(text[static_cast<size_t>(*pos)]))
        ++*pos;
    return text.substr(static_cast<size_t>(first), static_cast<size_t>(*pos - first));
}

bool OnlyJEDECBlanks(std::string_view text, int pos, int end) {
    for (; pos < end; ++pos)
        if (!IsJEDECBlank(text[static_cast<size_t>(pos)])) return false;
    return true;
}

TextPlace PlaceInText(std::string_view text, int position) {
    const int length = static_cast<int>(text.size());
    if (position > length) position = length;
    if (position < 0) position = 0;
    TextPlace place{1, 1, 0, 0};
    for (int i = 0; i < position; ++i) {
        const char c = text[static_cast<size_t>(i)];
        // CR LF is one line break: the LF after a CR starts no new line.
        const bool lf = c == '\n' && !(i > 0 && text[static_cast<size_t>(i - 1)] == '\r');
        if (c == '\r' || lf) {
            ++place.line;
            place.lineStart = i + 1;
        } else if (c == '\n') {
            place.lineStart = i + 1;
        }
    }
    place.column = position - place.lineStart + 1;
    place.lineEnd = place.lineStart;
    while (place.lineEnd < length && text[static_cast<size_t>(place.lineEnd)] != '\r' &&
           text[static_cast<size_t>(place.lineEnd)] != '\n')
        ++place.lineEnd;
    return place;
}
