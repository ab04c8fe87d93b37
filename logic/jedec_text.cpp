// The JEDEC fields are split at '*' after the header, as the reader does. The reader's
// checksum question is avoided by handing it the text with each well-formed C field turned
// into a note: every other character stays where it was, so its error positions still name
// the right line, and the sum is compared here over the same QF fuses.
#include "logic/jedec_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_reader.h"

namespace logic {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03;

bool IsBlank(char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// The part of the text between STX and the ETX after it, or all of it.
struct Body {
    size_t begin = 0, end = 0;
};
Body BodyOf(const std::string& text) {
    Body b{0, text.size()};
    const size_t stx = text.find(kStx);
    if (stx != std::string::npos) b.begin = stx + 1;
    const size_t etx = text.find(kEtx, b.begin);
    if (etx != std::string::npos) b.end = etx;
    return b;
}

int LineAt(const std::string& text, size_t pos) {
    int line = 1;
    for (size_t i = 0; i < pos && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// Each field: the position of its first non-blank character and the end (the next '*').
struct Field {
    size_t start, end;
};
std::vector<Field> FieldsOf(const std::string& text) {
    const Body body = BodyOf(text);
    std::vector<Field> out;
    size_t star = text.find('*', body.begin);
    while (star != std::string::npos && star < body.end) {
        size_t next = text.find('*', star + 1);
        const size_t end = next == std::string::npos || next > body.end ? body.end : next;
        size_t s = star + 1;
        while (s < end && IsBlank(text[s]))
            ++s;
        if (s < end) out.push_back({s, end});
        star = next;
    }
    return out;
}

// Decimal digits at text[*pos] on, blanks before them skipped; false when there are none.
bool Number(const std::string& text, size_t* pos, size_t end, long* value) {
    while (*pos < end && IsBlank(text[*pos]))
        ++*pos;
    if (*pos >= end || !std::isdigit(static_cast<unsigned char>(text[*pos]))) return false;
    long v = 0;
    while (*pos < end && std::isdigit(static_cast<unsigned char>(text[*pos]))) {
        if (v < 1000000) v = v * 10 + (text[*pos] - '0');
        ++*pos;
    }
    *value = v;
    return true;
}

bool OnlyBlanks(const std::string& text, size_t pos, size_t end) {
    for (; pos < end; ++pos)
        if (!IsBlank(text[pos])) return false;
    return true;
}

std::string Where(const std::string& text, size_t pos) {
    return "line " + std::to_string(LineAt(text, pos));
}

bool ReadQ(const std::string& text, const Field& f, JedecFields* out, std::string* error) {
    size_t p = f.start + 1;
    while (p < f.end && IsBlank(text[p]))
        ++p;
    if (p >= f.end) return true;
    const char which = text[p++];
    int* target = which == 'F' ? &out->fuseCount : which == 'P' ? &out->pinCount : nullptr;
    if (!target) return true; // QV and the rest: the vectors are counted as they stand
    long v = 0;
    if (!Number(text, &p, f.end, &v) || !OnlyBlanks(text, p, f.end)) {
        *error = Where(text, f.start) + ": the Q" + which + " field needs a number";
        return false;
    }
    *target = static_cast<int>(v);
    return true;
}

bool ReadPinList(const std::string& text, const Field& f, JedecFields* out, std::string* error) {
    size_t p = f.start + 1;
    out->pinList.clear();
    long pin = 0;
    while (Number(text, &p, f.end, &pin))
        out->pinList.push_back(static_cast<int>(pin));
    if (!OnlyBlanks(text, p, f.end) || out->pinList.empty()) {
        *error = Where(text, f.start) + ": the P field must list pin numbers separated by blanks";
        return false;
    }
    return true;
}

bool ReadVector(const std::string& text, const Field& f, JedecFields* out, std::string* error) {
    size_t p = f.start + 1;
    VectorField v;
    v.line = LineAt(text, f.start);
    if (!Number(text, &p, f.end, &v.number)) {
        *error = Where(text, f.start) + ": a V field must begin with its vector number";
        return false;
    }
    for (; p < f.end; ++p)
        if (!IsBlank(text[p])) v.conditions += text[p];
    out->vectors.push_back(std::move(v));
    return true;
}

// A C field the reader would take: hex digits, then only blanks.
bool WellFormedChecksum(const std::string& text, const Field& f, unsigned* value) {
    size_t p = f.start + 1;
    while (p < f.end && IsBlank(text[p]))
        ++p;
    unsigned v = 0;
    size_t digits = 0;
    for (; p < f.end && std::isxdigit(static_cast<unsigned char>(text[p])); ++p, ++digits) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[p])));
        v = (v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'A' + 10)) & 0xFFFF;
    }
    *value = v;
    return digits > 0 && OnlyBlanks(text, p, f.end);
}

} // namespace

bool ReadFields(const std::string& text, JedecFields* fields, std::string* error) {
    JedecFields out;
    for (const Field& f : FieldsOf(text)) {
        bool ok = true;
        switch (text[f.start]) {
        case 'Q':
            ok = ReadQ(text, f, &out, error);
            break;
        case 'P':
            ok = ReadPinList(text, f, &out, error);
            break;
        case 'V':
            ok = ReadVector(text, f, &out, error);
            break;
        case 'X': {
            size_t p = f.start + 1;
            long level = 0;
            if (!Number(text, &p, f.end, &level) || level > 1 || !OnlyBlanks(text, p, f.end)) {
                *error = Where(text, f.start) + ": the X field must be 0 or 1";
                return false;
            }
            out.defaultLevel = static_cast<int>(level);
            break;
        }
        default:
            break;
        }
        if (!ok) return false;
    }
    *fields = std::move(out);
    return true;
}

bool ReadFuseMap(const std::string& text, std::vector<char>* fuses, std::string* error,
                 std::vector<std::string>* warnings) {
    const Body body = BodyOf(text);
    std::string given = text.substr(body.begin, body.end - body.begin);
    bool hasChecksum = false, hasFuses = false;
    unsigned sum = 0;
    int fuseCount = 0;
    for (const Field& f : FieldsOf(text)) {
        hasFuses = hasFuses || text[f.start] == 'L' || text[f.start] == 'F';
        if (text[f.start] == 'C' && WellFormedChecksum(text, f, &sum)) {
            given[f.start - body.begin] = 'N';
            hasChecksum = sum != 0;
        }
        if (text[f.start] == 'Q') {
            JedecFields q;
            std::string unused;
            if (ReadQ(text, f, &q, &unused) && q.fuseCount) fuseCount = q.fuseCount;
        }
    }

    // The reader works on the system's globals; they are put back as they were.
    std::vector<char> savedMap(fusemap, fusemap + kFuseMapSize);
    const int savedSecurity = security;
    const uint16_t savedChecksum = checksum;
    std::memset(fusemap, 0, sizeof fusemap);
    const int stop = ParseFuseMap(0, given.c_str());
    const bool accepted = stop == static_cast<int>(given.size());
    const unsigned calculated = fuseCount > 0 ? CheckSum(fuseCount) : 0;
    fuses->assign(fusemap, fusemap + kFuseMapSize);
    // An F field reaches all 10000 entries; fuses past the file's count are not in its map.
    if (fuseCount > 0 && fuseCount < kFuseMapSize)
        std::fill(fuses->begin() + fuseCount, fuses->end(), 0);
    std::memcpy(fusemap, savedMap.data(), sizeof fusemap);
    security = savedSecurity;
    checksum = savedChecksum;

    if (!accepted) {
        const size_t at = body.begin + static_cast<size_t>(stop);
        const unsigned char c = static_cast<unsigned char>(text[at]);
        char shown[16];
        std::snprintf(shown, sizeof shown, c >= 0x21 && c < 0x7F ? "'%c'" : "byte 0x%02X", c);
        *error = Where(text, at) + ": the JEDEC text is not accepted at " + shown +
                 "; check the field there";
        return false;
    }
    if (!hasFuses) {
        *error = "the text sets no fuses (no L or F field): is it a JEDEC fuse map?";
        return false;
    }
    if (hasChecksum && fuseCount > 0 && calculated != sum) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "the fuse checksum given is %04X but the fuses sum to %04X: the map may "
                      "have been changed since it was made",
                      sum, calculated);
        warnings->push_back(line);
    }
    return true;
}

} // namespace logic
