// Positions are placed on lines as the system places them (lines end at LF, CR LF or CR), so
// the caret lands under the character the reader stopped at in a file of any line ends.
#include "app/cli/jedec_messages.h"

#include "device/device.h"
#include "logic/pal_types.h"
#include "device/globals.h"
#include "jedec/jedec_fields.h"
#include "platform/read_file.h"

namespace cli {

namespace {

std::string LineColumn(const std::string& name, const std::string& text, int position) {
    const TextPlace place = PlaceInText(text, position);
    return name + ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
}

} // namespace

std::string RefuseNonRegularFile(const std::string& path) {
    const std::string problem = NotARegularFile(path);
    if (problem.empty()) return "";
    if (problem == "no such file") return path + ": no such file";
    if (problem == "is a directory") return path + " is a directory, not a JEDEC file";
    if (problem.rfind("is ", 0) == 0)
        return path + " " + problem + ", not a JEDEC file: name a regular .jed file";
    return path + ": " + problem;
}

std::string RefusalSentence(const std::string& name, const MapReport& report) {
    switch (report.refusal) {
    case kMapUnreadable:
        return name + ": cannot be read (" + report.reason + ")";
    case kMapNoText:
        return name + " holds no JEDEC text (the file is empty, or nothing usable follows its STX)";
    case kMapRunsPast:
        return name + ": its JEDEC text runs past the " + std::to_string(kGalBufferSize) +
               " bytes Load JEDEC reads: the fuse map would be cut";
    case kMapTooLong:
        return name + ": its JEDEC text has " + std::to_string(report.textLength) +
               " characters, but Load JEDEC takes at most " + std::to_string(kGalBufferSize - 1) +
               ": the fuse map would be cut";
    case kMapNoFuseField:
        return name + " holds no fuse field (L or F): it is not a JEDEC fuse map";
    case kMapNulByte:
        return name + ": a NUL byte ends the JEDEC text early and hides what follows it: is it "
                      "a JEDEC file?";
    case kMapCutShort:
        return name + ": the JEDEC text ends inside a field (no '*' after it): is the file cut "
                      "short?";
    case kMapFuseCount: {
        const GALINFO& info = galinfo[report.type];
        std::string has = std::to_string(info.fuses);
        if (Is22V10Family(report.type))
            has += " (or " + std::to_string(info.uesfuse) + " without the UES)";
        // A dead PAL's dump: the command takes it with --as.
        if (!report.countType && report.fuseCountDec.size() < 6 &&
            !logic::PalTypesOfFuseCount(std::stoi(report.fuseCountDec)).empty())
            return name + " is a map of " + report.fuseCountDec + " fuses (QF" +
                   report.fuseCountQF + "), a PAL's dump, not a map for the " +
                   info.name + ": give --as PALTYPE to convert it (see convert)";
        return name + " is a map of " + report.fuseCountDec + " fuses (QF" + report.fuseCountQF +
               "), but a " + info.name + " has " + has + ": check --type";
    }
    case kMapPalDump:
        return name + " gives no fuse count (QF) and its fuses end at " +
               std::to_string(report.fuses) + ": the dump of a " +
               logic::PalTypesOfFuseCountListed(report.fuses) +
               ", not a map for the " + galinfo[report.type].name +
               ": give --as PALTYPE to convert it (see convert)";
    default:
        return "";
    }
}

std::string ErrorPlace(const std::string& name, const std::string& text, int position) {
    const TextPlace place = PlaceInText(text, position);
    std::string caret;
    for (int i = place.lineStart; i < position && i < place.lineEnd; ++i)
        caret += text[static_cast<size_t>(i)] == '\t' ? '\t' : ' ';
    return LineColumn(name, text, position) + ": Error in JEDEC\n  " +
           text.substr(static_cast<size_t>(place.lineStart),
                       static_cast<size_t>(place.lineEnd - place.lineStart)) +
           "\n  " + caret + "^\n";
}

std::string WarningLines(const std::string& name, const std::string& text,
                         const MapReport& report) {
    std::string lines;
    for (const MapWarning& w : report.warnings)
        lines += LineColumn(name, text, w.position) + ": warning: " + w.text + "\n";
    return lines;
}

} // namespace cli
