// The fields are those of the system's reader (jedec/jedec_fields.h) and the fuse map is read
// by the system's one reader of maps, which notes a checksum that does not match instead of
// asking about it: here it is a warning on the terminal. Positions name lines of the text as
// given, framing included.
#include "logic/jedec_text.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_fields.h"
#include "jedec/map_reader.h"

namespace logic {

namespace {

// The text inside the file framing, and where it starts in `text`.
struct Body {
    // A view into the caller's string, valid only as long as that string lives unchanged.
    std::string_view text;
    int offset;
};
// The subtraction works because the body is a view into the same characters as `text`. If the body
// begins at index 5, its position 10 is index 15 of `text`.
Body BodyOf(const std::string& text) {
    const std::string_view body = JEDECTextOfFile(std::string_view(text.data(), text.size()));
    return {body, static_cast<int>(body.data() - text.data())};
}

std::string Where(const std::string& text, int pos) {
    return "line " + std::to_string(PlaceInText(text, pos).line);
}

// Each field with positions in the whole text.
std::vector<JEDECField> FieldsOf(const std::string& text) {
    const Body body = BodyOf(text);
    std::vector<JEDECField> fields = JEDECFields(body.text);
    // After this shift the Read functions can index the whole text, and Where counts the lines
    // before the body too.
    for (JEDECField& f : fields) {
        f.start += body.offset;
        f.end += body.offset;
    }
    return fields;
}

// Decimal digits at text[*pos] on, blanks before them skipped; false when there are none.
bool Number(const std::string& text, int* pos, int end, long* value) {
    const std::string_view digits = JEDECDigits(text, pos, end);
    if (digits.empty()) return false;
    // Digits stop counting once v reaches 1000000, so the result is at most 9999999 and fits the
    // callers' casts to int: 12345678 reads as 1234567. The position has still moved past all the
    // digits.
    long v = 0;
    for (char c : digits)
        if (v < 1000000) v = v * 10 + (c - '0');
    *value = v;
    return true;
}

// Takes QF and QP; when one is repeated, the last one counts.
bool ReadQ(const std::string& text, const JEDECField& f, JedecFields* out, std::string* error) {
    int p = f.start + 1;
    while (p < f.end && IsJEDECBlank(text[static_cast<size_t>(p)]))
        ++p;
    // A Q with nothing but blanks after it is passed over, not refused.
    if (p >= f.end) return true;
    const char which = text[static_cast<size_t>(p++)];
    int* target = which == 'F' ? &out->fuseCount : which == 'P' ? &out->pinCount : nullptr;
    if (!target) return true; // QV and the rest: the vectors are counted as they stand
    long v = 0;
    // The number must be all that is left of the field: digits followed by anything but blanks are
    // an error too.
    if (!Number(text, &p, f.end, &v) || !OnlyJEDECBlanks(text, p, f.end)) {
        *error = Where(text, f.start) + ": the Q" + which + " field needs a number";
        return false;
    }
    *target = static_cast<int>(v);
    return true;
}

// A later P field replaces the list of an earlier one. Numbers are kept in the order written,
// repeats included.
bool ReadPinList(const std::string& text, const JEDECField& f, JedecFields* out,
                 std::string* error) {
    int p = f.start + 1;
    out->pinList.clear();
    long pin = 0;
    while (Number(text, &p, f.end, &pin))
        out->pinList.push_back(static_cast<int>(pin));
    // Number stops at the first character that is neither blank nor digit, so whatever is left
    // there makes the field wrong: "P 1 2 A" fails at the A.
    if (!OnlyJEDECBlanks(text, p, f.end) || out->pinList.empty()) {
        *error = Where(text, f.start) + ": the P field must list pin numbers separated by blanks";
        return false;
    }
    return true;
}

// "V0001 X N" gives number 1 and conditions "XN". The conditions are neither checked nor counted
// against the pins here.
bool ReadVector(const std::string& text, const JEDECField& f, JedecFields* out,
                std::string* error) {
    int p = f.start + 1;
    VectorField v;
    v.line = PlaceInText(text, f.start).line;
    if (!Number(text, &p, f.end, &v.number)) {
        *error = Where(text, f.start) + ": a V field must begin with its vector number";
        return false;
    }
    for (; p < f.end; ++p)
        if (!IsJEDECBlank(text[static_cast<size_t>(p)])) v.conditions += text[static_cast<size_t>(p)];
    out->vectors.push_back(std::move(v));
    return true;
}

} // namespace

// Works on a local copy, so `fields` stays as it was when a field is wrong; the first wrong field
// in the text ends the reading with its error.
bool ReadFields(const std::string& text, JedecFields* fields, std::string* error) {
    JedecFields out;
    for (const JEDECField& f : FieldsOf(text)) {
        bool ok = true;
        switch (text[static_cast<size_t>(f.start)]) {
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
            int p = f.start + 1;
            long level = 0;
            // Digits carry no sign, so testing for more than 1 is enough to leave just 0 and 1.
            if (!Number(text, &p, f.end, &level) || level > 1 || !OnlyJEDECBlanks(text, p, f.end)) {
                *error = Where(text, f.start) + ": the X field must be 0 or 1";
                return false;
            }
            out.defaultLevel = static_cast<int>(level);
            break;
        }
        // Other letters, L and F among them, are no concern of this function; ReadFuseMap has the
        // fuses read.
        default:
            break;
        }
        if (!ok) return false;
    }
    *fields = std::move(out);
    return true;
}

// Use `fuses` only when the result is true: it is filled before the refusal is looked at. It
// always gets kFuseMapSize entries, whatever the map's count. Warnings are appended to those the
// caller already has.
bool ReadFuseMap(const std::string& text, std::vector<char>* fuses, std::string* error,
                 std::vector<std::string>* warnings, int type) {
    const Body body = BodyOf(text);
    // ReadMapText needs text that ends in a NUL, which a view into the middle of a file does not
    // have, hence the copy.
    const std::string given(body.text);

    // The reader works on the system's globals; they are put back as they were.
    std::vector<char> savedMap(fusemap, fusemap + kFuseMapSize);
    const int savedSecurity = security;
    const uint16_t savedChecksum = checksum;
    // A text refused before the scanner runs leaves `fusemap` untouched; without this, the
    // system's own map would be copied into `fuses`.
    std::fill(fusemap, fusemap + kFuseMapSize, 0);
    // With a report of its own the call leaves the global `mapreport` alone.
    MapReport report;
    ReadMapText(given.c_str(), type, &report);
    // The copy must be taken before the saved map goes back into `fusemap`.
    fuses->assign(fusemap, fusemap + kFuseMapSize);
    // An F field reaches all 10000 entries; fuses past the map's count are not in its map.
    if (report.fuses > 0 && report.fuses < kFuseMapSize)
        std::fill(fuses->begin() + report.fuses, fuses->end(), 0);
    std::copy(savedMap.begin(), savedMap.end(), fusemap);
    security = savedSecurity;
    checksum = savedChecksum;

    // The report counts positions from the start of the body, while Where needs them in the whole
    // text.
    const int at = body.offset + report.position;
    switch (report.refusal) {
    case kMapAccepted:
        break;
    case kMapNoText:
    case kMapNoFuseField:
        *error = "the text sets no fuses (no L or F field): is it a JEDEC fuse map?";
        return false;
    case kMapSyntax: {
        // As a signed char, a byte from 0x80 up would be sign-extended and print as eight hex
        // digits; unsigned, it prints as two.
        const unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(at)]);
        char shown[16];
        // Characters 0x21 to 0x7E are shown as themselves, the others by value: a blank as "byte
        // 0x20". Both formats take the one argument.
        std::snprintf(shown, sizeof shown, c >= 0x21 && c < 0x7F ? "'%c'" : "byte 0x%02X", c);
        *error = Where(text, at) + ": the JEDEC text is not accepted at " + shown +
                 "; check the field there";
        return false;
    }
    case kMapCutShort:
        *error = Where(text, at) + ": the JEDEC text ends inside a field (no '*' after it): "
                                   "is the file cut short?";
        return false;
    // This refusal and the PAL dump's come only when a type was selected, so galinfo[type] names a
    // real type in both.
    case kMapFuseCount:
        *error = "the map has " + report.fuseCountDec + " fuses (QF" + report.fuseCountQF +
                 "), not a count of the " + galinfo[type].name;
        return false;
    case kMapPalDump:
        *error = "the map gives no fuse count (QF) and its fuses end at " +
                 std::to_string(report.fuses) + ": a PAL's dump, not a map of the " +
                 galinfo[type].name + " (give --from PALTYPE; see convert)";
        return false;
    case kMapPowerDownFuse:
        *error = "the map sets the ATF22V10C's power-down fuse (5892), which this programmer "
                 "does not program";
        return false;
    // ReadMapText sets none of the remaining refusals; they come from the callers that load files
    // or ask questions.
    default:
        *error = "the map is refused";
        return false;
    }
    // Reached only by an accepted map.
    for (const MapWarning& w : report.warnings)
        warnings->push_back(Where(text, body.offset + w.position) + ": " + w.text);
    // A checksum that differs does not refuse the map. The flag is set only when the text gives a
    // C other than 0 and has a QF or QP.
    if (report.checksumDiffers) {
        // The sentence takes 106 characters, as each checksum is 16 bits and so four hex digits.
        char line[128];
        std::snprintf(line, sizeof line,
                      "the fuse checksum given is %04X but the fuses sum to %04X: the map may "
                      "have been changed since it was made",
                      report.checksumGiven, report.checksumCalculated);
        warnings->push_back(line);
    }
    return true;
}

} // namespace logic
