// The type list comes from the device and maker tables, so a row added there is listed here.
// A GAL's signature names its type in byte B3 and its maker in B4; the Atmel parts spell
// their type's name instead, so their "codes" are the letters the maker is known by.
#include "app/cli/list_command.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "app/cli/json_output.h"
#include "app/cli/suggest.h"
#include "device/device.h"
#include "device/maker.h"

namespace cli {

namespace {

const char* FamilyName(Family family) {
    return family == kFamily16V8 ? "16V8" : family == kFamily22V10 ? "22V10" : "";
}

// The makers a type's signature may name: the coded makers for a GAL, Atmel for an ATF.
std::vector<const MAKER*> MakersOf(const GALINFO& t) {
    std::vector<const MAKER*> found;
    for (const MAKER& m : makers)
        if (t.maker == kMakerInPES ? m.coded : m.id == t.maker) found.push_back(&m);
    return found;
}

std::vector<uint8_t> CodesOf(const MAKER& m) {
    std::vector<uint8_t> codes;
    for (uint8_t c : m.codes)
        if (c) codes.push_back(c);
    return codes;
}

std::string Hex(uint8_t byte) {
    char two[4];
    std::snprintf(two, sizeof two, "%02X", byte);
    return two;
}

// "B3 00/1A, B4 20 (ST Microsystems) 8F (National) A1 (Lattice)"
std::string SignatureColumn(const GALINFO& t) {
    std::string text;
    if (t.maker == kMakerInPES)
        text = "B3 " + Hex(t.id0) + "/" + Hex(t.id1) + ", B4";
    else
        text = "spells its name, B4";
    for (const MAKER* m : MakersOf(t)) {
        for (uint8_t c : CodesOf(*m))
            text += " " + Hex(c);
        text += std::string(" (") + m->name + ")";
    }
    return text;
}

bool IsType(const GALINFO& t) {
    return t.type != UNKNOWN;
}

const char kUnknownPrefix[] = "unknown command ";

} // namespace

std::string TypeListText() {
    std::string text = "type       pins  fuses  family  signature\n";
    for (const GALINFO& t : galinfo) {
        if (!IsType(t)) continue;
        char row[160];
        std::snprintf(row, sizeof row, "%-10s %4d  %5d  %-6s  ", t.name, t.pins, t.fuses,
                      FamilyName(t.family));
        text += row + SignatureColumn(t) + "\n";
    }
    return text;
}

std::string TypeListJson() {
    std::vector<std::string> types;
    for (const GALINFO& t : galinfo) {
        if (!IsType(t)) continue;
        std::vector<std::string> makerList, typeCodes;
        for (const MAKER* m : MakersOf(t)) {
            std::vector<std::string> codes;
            for (uint8_t c : CodesOf(*m))
                codes.push_back(JsonHexByte(c));
            makerList.push_back(
                JsonObject().Text("name", m->name).Raw("codes", JsonArray(codes)).Str());
        }
        if (t.maker == kMakerInPES) typeCodes = {JsonHexByte(t.id0), JsonHexByte(t.id1)};
        types.push_back(JsonObject()
                            .Text("name", t.name)
                            .Number("pins", t.pins)
                            .Number("fuses", t.fuses)
                            .Text("family", FamilyName(t.family))
                            .Number("signature_bytes", t.pesbytes)
                            .Raw("type_codes", JsonArray(typeCodes))
                            .Raw("makers", JsonArray(makerList))
                            .Str());
    }
    return JsonObject().Raw("types", JsonArray(types)).Str() + "\n";
}

std::string CommandUsage(const CommandInfo& command) {
    std::string text = "usage: morvenix-cli [options] " + std::string(command.name) +
                       (*command.args ? " " : "") + command.args + "\n\n  ";
    for (const char* p = command.help; *p; ++p) {
        text += *p;
        if (*p == '\n') text += "  ";
    }
    text += "\n";
    const std::string own = OptionsOfCommand(command.name);
    if (!own.empty()) text += "\noptions of " + std::string(command.name) + ":\n" + own;
    if (command.touchesPort)
        text += "\nthe board: --type NAME, --port N|LPTn|/dev/parportN|ADAPTER, --virtual TYPE;\n"
                "answers: --yes, --no; output: -q, -v (morvenix-cli --help lists them all)\n";
    return text;
}

std::string UnknownCommand(const std::string& name) {
    std::vector<std::string> names;
    std::string all;
    for (const CommandInfo& c : kCommands) {
        names.push_back(c.name);
        all += (all.empty() ? "" : " ") + std::string(c.name);
    }
    const std::string suggestion = DidYouMean(name, names);
    return kUnknownPrefix + name + (suggestion.empty() ? " (commands: " + all + ")" : suggestion);
}

int RunDiscovery(const Options& options) {
    if (options.command == "list") {
        std::fputs((options.json ? TypeListJson() : TypeListText()).c_str(), stdout);
        return 0;
    }
    // help [COMMAND]
    if (options.args.empty()) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    const CommandInfo* command = FindCommand(options.args[0]);
    if (!command) {
        std::fprintf(stderr, "morvenix-cli: %s\n", UnknownCommand(options.args[0]).c_str());
        return 2;
    }
    std::fputs(CommandUsage(*command).c_str(), stdout);
    return 0;
}

} // namespace cli
