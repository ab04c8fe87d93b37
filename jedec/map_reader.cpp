// The checks that wrap the scanner, in the order a person would want to hear them: is there a
// fuse map at all, is it one for the selected type, does the scanner take it, is it whole, can
// this programmer write all of it, and only then does its checksum match. The fuse count is
// judged from the QF field before the scanner runs, so that a count too large for the map is
// named as a count, not as a syntax error at its fifth digit.
#include "jedec/map_reader.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "device/device.h"
#include "device/globals.h"
#include "notice/message.h"
#include "jedec/jedec_fields.h"
#include "jedec/jedec_reader.h"
#include "notice/question.h"

MapReport mapreport;
FAULTCARETPROC faultCaret;

namespace {

// A type's power-down enable fuse (the device table's pdpin types, the ATF22V10C): the one
// fuse past its standard map, present only in maps of one fuse more (as WinCUPL writes them).
// The programmer never programs it.
int PowerDownFuse(int type) {
    return galinfo[type].pdpin ? galinfo[type].fuses : -1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The last well-formed QF field's digits, "" when there is none.
std::string_view QFDigits(std::string_view text, const std::vector<JEDECField>& fields) {
    std::string_view digits;
    for (const JEDECField& f : fields) {
        if (text[static_cast<size_t>(f.start)] != 'Q') continue;
        int p = f.start + 1;
        while (p < f.end && IsJEDECBlank(text[static_cast<size_t>(p)]))
            ++p;
        if (p >= f.end || text[static_cast<size_t>(p)] != 'F') continue;
        ++p;
        const std::string_view found = JEDECDigits(text, &p, f.end);
        if (!found.empty() && OnlyJEDECBlanks(text, p, f.end)) digits = found;
    }
    return digits;
}

// Fields the scanner skips although they look like fuse data.
void SuspiciousFields(std::string_view text, const std::vector<JEDECField>& fields,
                      MapReport* report) {
    for (const JEDECField& f : fields) {
        const char letter = text[static_cast<size_t>(f.start)];
        const char next = f.start + 1 < f.end ? text[static_cast<size_t>(f.start + 1)] : '*';
        if (IsDigit(letter))
            report->warnings.push_back(
                {f.start, "a field that starts with a digit is ignored: is its L missing?"});
        else if (letter == 'L' && next == '*')
            report->warnings.push_back({f.start, "an L without its fuse number is ignored"});
        else if (letter == 'l' && IsDigit(next))
            report->warnings.push_back({f.start, "a field \"l\" is ignored (field letters are "
                                                 "case-sensitive): is it an L?"});
    }
}

// L fields whose fuse states run past the map's fuse count: no device operation takes them.
void DataPastTheCount(std::string_view text, const std::vector<JEDECField>& fields,
                      bool countFromQF, MapReport* report) {
    if (report->fuses <= 0) return;
    const std::string count =
        !countFromQF
            ? "the " + std::to_string(report->fuses) + " fuses of a " + galinfo[report->type].name
            : "the map's " + std::to_string(report->fuses) + " fuses (QF" + report->fuseCountQF +
                  ")";
    for (const JEDECField& f : fields) {
        if (text[static_cast<size_t>(f.start)] != 'L') continue;
        int p = f.start + 1;
        const std::string_view number = JEDECDigits(text, &p, f.end);
        if (number.empty() || number.size() > 5) continue; // the scanner refuses these
        long fuse = std::stol(std::string(number));
        int first = -1;
        long from = 0, to = 0;
        for (; p < f.end; ++p) {
            const char c = text[static_cast<size_t>(p)];
            if (c != '0' && c != '1') continue;
            if (fuse >= report->fuses) {
                if (first < 0) {
                    first = p;
                    from = fuse;
                }
                to = fuse;
            }
            ++fuse;
        }
        if (first < 0) continue;
        const std::string which = from == to ? "fuse " + std::to_string(from)
                                             : "fuses " + std::to_string(from) + " to " +
                                                   std::to_string(to);
        report->warnings.push_back(
            {first, "fuse data past " + count + " is ignored: " + which});
    }
}

// Where the text stops without the '*' that would end its last field.
int EndOfCutField(std::string_view text, const JEDECField& last) {
    int end = last.end;
    while (end > last.start && IsJEDECBlank(text[static_cast<size_t>(end - 1)]))
        --end;
    return end;
}

// The first of the fuses that set the type's mode and macrocells: the 16V8 family's AC1, PT,
// SYN and AC0 after its UES (its XOR fuses, before the UES, are the outputs' polarity, where a
// P-type PAL's dump has its polarity fuses), the 22V10 family's S0 and S1 after its array.
int FirstModeFuse(int type) {
    const GALINFO& t = galinfo[type];
    int first = t.fuses;
    for (int i = 0; t.cfg && i < t.cfgbits; ++i)
        if (t.family != kFamily16V8 || t.cfg[i] >= t.uesfuse)
            first = t.cfg[i] < first ? t.cfg[i] : first;
    return first;
}

// Whether an F field of `text` sets every fuse it does not list to 1.
bool DefaultsToOne(std::string_view text) {
    for (const JEDECField& f : JEDECFields(text)) {
        if (text[static_cast<size_t>(f.start)] != 'F') continue;
        int p = f.start + 1;
        if (JEDECDigits(text, &p, f.end) == "1") return true;
    }
    return false;
}

// A count quoted in a message box, short enough for its buffer whatever the file holds.
std::string Quoted(const std::string& digits) {
    return digits.size() <= 40 ? digits : digits.substr(0, 40) + "...";
}

int AskSwitchType(HWND wnd, const MapReport& report) {
    const std::string count = Quoted(report.fuseCountDec), qf = Quoted(report.fuseCountQF);
    return Ask(wnd, Question::MapType, count.c_str(), qf.c_str(), galinfo[report.countType].name,
               galinfo[gal].name, galinfo[gal].fuses, galinfo[report.countType].name);
}

} // namespace

void TellMapWarnings(HWND wnd, const MapReport& report) {
    const std::string_view text(galbuffer);
    std::string lines;
    const size_t shown = report.warnings.size() < 6 ? report.warnings.size() : 6;
    for (size_t k = 0; k < shown; ++k) {
        const TextPlace place = PlaceInText(text, report.warnings[k].position);
        lines += "\nline " + std::to_string(place.line) + ", column " +
                 std::to_string(place.column) + ": " + report.warnings[k].text;
    }
    if (report.warnings.size() > shown)
        lines += "\nand " + std::to_string(report.warnings.size() - shown) + " more";
    Message(wnd, "Warning in JEDEC:%s", nullptr, MB_ICONASTERISK, lines.c_str());
}

namespace {

void ShowErrorAt(HWND wnd, int position) {
    Message(wnd, "Error in JEDEC", nullptr, MB_ICONEXCLAMATION);
    if (faultCaret != nullptr) faultCaret(wnd, position);
}

} // namespace

int TypeOfFuseCount(long count) {
    for (int t = GAL16V8; t <= ATF22V10C; ++t)
        if (galinfo[t].fuses == count) return t;
    if (count == galinfo[GAL22V10].uesfuse) return GAL22V10;
    for (int t = GAL16V8; t <= ATF22V10C; ++t)
        if (PowerDownFuse(t) >= 0 && count == PowerDownFuse(t) + 1) return t;
    return UNKNOWN;
}

bool FuseCountFits(int type, long count) {
    return AcceptsFuseCount(type, count);
}

int PalDumpWithoutCount(std::string_view text, int type) {
    if (type == UNKNOWN) return 0;
    const int end = FuseDataEnd(text);
    if (!IsPalDumpFuseCount(end) || TypeOfFuseCount(end) != UNKNOWN) return 0;
    return end <= FirstModeFuse(type) && !DefaultsToOne(text) ? end : 0;
}

void ReadMapText(const char* chars, int type, MapReport* report) {
    *report = MapReport{};
    const std::string_view text(chars);
    report->textLength = static_cast<int>(text.size());
    report->type = type;
    if (OnlyJEDECBlanks(text, 0, report->textLength)) {
        report->refusal = kMapNoText;
        return;
    }
    const std::vector<JEDECField> fields = JEDECFields(text);
    if (!HasFuseField(text)) {
        report->refusal = kMapNoFuseField;
        return;
    }

    const std::string_view qf = QFDigits(text, fields);
    report->fuseCountQF = std::string(qf);
    const size_t significant = qf.find_first_not_of('0');
    report->fuseCountDec = significant == std::string_view::npos ? std::string(qf.empty() ? "" : "0")
                                                                  : std::string(qf.substr(significant));
    // QF0 counts as no QF, as in the scanner.
    const bool hasCount = !report->fuseCountDec.empty() && report->fuseCountDec != "0";
    const long count = !hasCount                         ? 0
                       : report->fuseCountDec.size() > 9 ? 999999999
                                                         : std::stol(report->fuseCountDec);
    report->countType = hasCount ? TypeOfFuseCount(count) : UNKNOWN;
    if (hasCount && type != UNKNOWN && !FuseCountFits(type, count)) {
        report->refusal = kMapFuseCount;
        return;
    }
    if (type == UNKNOWN) report->type = report->countType;
    // Written as it is, a dump would leave the GAL's mode fuses 0: a chip that does not work.
    const int dumpFuses = hasCount ? 0 : PalDumpWithoutCount(text, type);
    if (dumpFuses) {
        report->refusal = kMapPalDump;
        report->fuses = dumpFuses;
        return;
    }

    const FuseMapScan scan = ScanFuseMap(chars);
    if (scan.stop != report->textLength) {
        report->refusal = kMapSyntax;
        report->position = scan.stop;
        return;
    }
    if (!fields.back().closed) {
        report->refusal = kMapCutShort;
        report->position = EndOfCutField(text, fields.back());
        return;
    }
    report->fuses = scan.fuseCount > 0 ? scan.fuseCount : galinfo[report->type].fuses;
    const int powerDown = PowerDownFuse(report->type);
    if (powerDown >= 0 && scan.fuseCount == powerDown + 1 && fusemap[powerDown]) {
        report->refusal = kMapPowerDownFuse;
        return;
    }
    report->position = scan.checksumPos;
    report->checksumGiven = checksum;
    report->checksumCalculated = CheckSum(report->fuses);
    // Without QF and QP the checksum is not verified; without QF it runs over the type's map.
    report->checksumDiffers = checksum != 0 && (scan.fuseCount != 0 || scan.pins != 0) &&
                              report->checksumCalculated != checksum;
    SuspiciousFields(text, fields, report);
    DataPastTheCount(text, fields, scan.fuseCount > 0, report);
}

void RefuseMapAt(HWND wnd, MapRefusal refusal, int position) {
    mapreport.refusal = refusal;
    mapreport.position = position;
    ShowErrorAt(wnd, position);
}

int ReadMapAsking(HWND wnd, const char* text, const std::function<void(int type)>& select) {
    ReadMapText(text, gal, &mapreport);
    if (mapreport.refusal == kMapFuseCount && mapreport.countType != UNKNOWN &&
        AskSwitchType(wnd, mapreport) == IDOK) {
        select(mapreport.countType);
        ReadMapText(text, gal, &mapreport);
    }
    if (mapreport.refusal == kMapAccepted && mapreport.checksumDiffers &&
        AskChecksum(wnd, mapreport.checksumGiven, mapreport.checksumCalculated) ==
            IDCANCEL)
        mapreport.refusal = kMapChecksum;
    return mapreport.refusal == kMapAccepted ? 1 : 0;
}

int ShowMapRefusal(HWND wnd) {
    switch (mapreport.refusal) {
    case kMapAccepted:
        return 1;
    case kMapFuseCount:
        if (mapreport.countType == UNKNOWN) {
            const std::string count = Quoted(mapreport.fuseCountDec);
            const std::string qf = Quoted(mapreport.fuseCountQF);
            Message(wnd, "The fuse map has %s fuses (QF%s): no type has that count", nullptr,
                    MB_ICONEXCLAMATION, count.c_str(), qf.c_str());
        }
        return 0; // after Cancel the person knows already
    case kMapPalDump:
        Message(wnd, "The fuse map gives no fuse count (QF) and its fuses end at %d, a PAL's "
                     "count: it is a PAL's dump, which sets none of the %s's mode fuses. Convert "
                     "it for the %s first.",
                nullptr, MB_ICONEXCLAMATION, mapreport.fuses, galinfo[mapreport.type].name,
                galinfo[mapreport.type].name);
        return 0;
    case kMapPowerDownFuse:
        Message(wnd, "The fuse map sets the power-down fuse (%d), which this programmer does "
                     "not program",
                nullptr, MB_ICONEXCLAMATION, PowerDownFuse(mapreport.type));
        return 0;
    default:
        ShowErrorAt(wnd, mapreport.position);
        return 0;
    }
}
