// One question per PAL type of the dump's fuse count, in the table's order, each naming them
// all: Yes takes that type, No asks about the next, Cancel (or No to the last) leaves the dump
// unconverted in the editor. What was done, or why not, is told in a message box.
#include "app/common/pal_dump_load.h"

#include <string>

#include "device/device.h"
#include "jedec/map_reader.h"
#include "logic/jedec_text.h"
#include "logic/pal_convert.h"
#include "notice/message.h"

namespace paldump {

namespace {

DumpResult Refuse(HWND wnd, const std::string& why) {
    Message(wnd, "The PAL dump was not converted: %s", nullptr, MB_ICONEXCLAMATION, why.c_str());
    return DumpResult::Refused;
}

} // namespace

DumpResult AskAndConvert(HWND wnd, std::string_view view, int type, std::vector<char>* fuses) {
    const std::string text(view);
    logic::JedecFields fields;
    std::string error;
    if (!logic::ReadFields(text, &fields, &error)) return DumpResult::NotADump;
    // Without QF, only a text the reader takes for a dump is one: a GAL map reaches its mode.
    const int count = fields.fuseCount ? fields.fuseCount : PalDumpWithoutCount(text, type);
    if (!count || TypeOfFuseCount(count) != UNKNOWN) return DumpResult::NotADump;
    const std::vector<const logic::PalType*> types = logic::PalTypesOfFuseCount(count);
    if (types.empty() || type == UNKNOWN) return DumpResult::NotADump;
    const logic::PalType* chosen = nullptr;
    for (const logic::PalType* t : types) {
        const int answer =
            Message(wnd, "The fuse map has %d fuses: it is the dump of a %s, not a map for the "
                         "%s.\n\nIs it a %s? It is then converted into a map for the %s.",
                    "Load JEDEC", MB_YESNOCANCEL | MB_ICONQUESTION, count, logic::PalTypesOfFuseCountListed(count).c_str(),
                    galinfo[type].name, t->name, galinfo[type].name);
        if (answer == IDYES) {
            chosen = t;
            break;
        }
        if (answer != IDNO) break;
    }
    if (!chosen) return Refuse(wnd, "no PAL type was chosen");
    std::vector<char> dump;
    std::vector<std::string> warnings;
    if (!logic::ReadFuseMap(text, &dump, &error, &warnings)) return Refuse(wnd, error);
    if (!logic::PalFuseCountFits(*chosen, fields.fuseCount, logic::PalFuseDataEnd(text), &error))
        return Refuse(wnd, error);
    logic::PalConversion c;
    if (!logic::ConvertPal(*chosen, dump.data(), type, &c, &error)) return Refuse(wnd, error);
    if (!logic::ComparePalWithMap(*chosen, dump.data(), type, c.fuses.data(), "the dump", "the map")
             .empty())
        return Refuse(wnd, std::string("the map made does not do what the ") + chosen->name +
                               " does");
    *fuses = std::move(c.fuses);
    Message(wnd, "The %s dump is converted into a map for the %s: same logic as the %s, %d "
                 "outputs.\n\nThe map is in the editor, not saved yet.",
            "Load JEDEC", MB_ICONASTERISK, chosen->name, c.how.c_str(), chosen->name,
            logic::PalOutputCount(*chosen));
    return DumpResult::Converted;
}

} // namespace paldump
