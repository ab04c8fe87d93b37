// A note is "N PIN <number> <name>": the N field is a JEDEC comment, which every reader skips,
// so a file with notes loads, checks and programs as one without them.
#include "app/cli/pin_names.h"

#include <cctype>
#include <cstdlib>

#include "device/device.h"
#include "logic/model.h"
#include "logic/pin_logic.h"

namespace cli {

namespace {

const char kNote[] = "N PIN ";

// The name a literal of `pin` takes: "" for a pin the source leaves unnamed (or NC, GND,
// VCC), else the name without its '/', and whether it was declared active low.
std::string NameOf(int pin, const PinNames& names, bool* low) {
    *low = false;
    if (pin < 1 || static_cast<std::size_t>(pin) > names.size()) return "";
    std::string name = names[static_cast<std::size_t>(pin - 1)];
    if (!name.empty() && name[0] == '/') {
        *low = true;
        name.erase(0, 1);
    }
    if (name.empty() || name == "NC" || name == "GND" || name == "VCC") return "";
    return name;
}

bool WordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Renames the literals of one equation line: "/O12", "I4" and "O14" at word starts.
std::string NameLiterals(const std::string& line, const PinNames& names) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        const bool slash = line[i] == '/';
        const std::size_t at = slash ? i + 1 : i;
        const bool start = i == 0 || !WordChar(line[i - 1]);
        if (start && at < line.size() && (line[at] == 'O' || line[at] == 'I') &&
            at + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[at + 1]))) {
            std::size_t end = at + 1;
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
                ++end;
            bool low = false;
            const std::string name = end < line.size() && WordChar(line[end])
                                         ? ""
                                         : NameOf(std::atoi(line.c_str() + at + 1), names, &low);
            if (!name.empty()) {
                out += (slash != low ? "/" : "") + name;
                i = end;
                continue;
            }
        }
        out += line[i++];
    }
    return out;
}

} // namespace

PinNames PinNamesOfSource(const std::vector<std::string>& names, const std::vector<bool>& low) {
    PinNames out;
    for (std::size_t k = 0; k < names.size(); ++k)
        out.push_back((k < low.size() && low[k] ? "/" : "") + names[k]);
    return out;
}

std::string WithPinNotes(const std::string& jedecText, const PinNames& names) {
    const std::size_t first = jedecText.find('*');
    if (first == std::string::npos) return jedecText;
    std::string notes;
    for (std::size_t k = 0; k < names.size(); ++k)
        if (!names[k].empty()) notes += kNote + std::to_string(k + 1) + " " + names[k] + "*\r\n";
    return jedecText.substr(0, first + 1) + notes + jedecText.substr(first + 1);
}

PinNames PinNamesOfText(const std::string& text) {
    PinNames names;
    for (std::size_t at = 0; (at = text.find(kNote, at)) != std::string::npos; ++at) {
        // Only a field's start: after the '*' that ends the one before, and white space.
        std::size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(text[before - 1])))
            --before;
        if (before == 0 || text[before - 1] != '*') continue;
        const std::size_t end = text.find('*', at);
        if (end == std::string::npos) break;
        const std::string field = text.substr(at + sizeof kNote - 1, end - at - (sizeof kNote - 1));
        char* rest = nullptr;
        const long pin = std::strtol(field.c_str(), &rest, 10);
        if (pin < 1 || pin > 28 || *rest != ' ') continue;
        const std::string name = rest + 1;
        if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos) continue;
        if (names.size() < static_cast<std::size_t>(pin))
            names.resize(static_cast<std::size_t>(pin));
        names[static_cast<std::size_t>(pin - 1)] = name;
    }
    return names;
}

std::string PinLabel(int pin, const PinNames& names) {
    bool low = false;
    const std::string name = NameOf(pin, names, &low);
    return "pin " + std::to_string(pin) + (name.empty() ? "" : " (" + names[pin - 1] + ")");
}

std::string NamedEquations(const std::string& equations, const PinNames& names) {
    if (names.empty()) return equations;
    std::string out, line;
    for (std::size_t start = 0; start < equations.size();) {
        std::size_t end = equations.find('\n', start);
        if (end == std::string::npos) end = equations.size();
        line = equations.substr(start, end - start);
        if (line.rfind("  ", 0) == 0) {
            line = NameLiterals(line, names);
        } else if (line.rfind("pin ", 0) == 0) {
            const int pin = std::atoi(line.c_str() + 4);
            const std::size_t colon = line.find(':');
            if (pin > 0 && colon != std::string::npos)
                line = PinLabel(pin, names) + line.substr(colon);
        }
        out += line + (end < equations.size() ? "\n" : "");
        start = end + 1;
    }
    return out;
}

std::vector<std::string> DrivenUnusedPins(int type, const char* fuses, const PinNames& names) {
    std::vector<std::string> warnings;
    logic::Model model;
    if (!logic::BuildModel(type, fuses, &model)) return warnings;
    for (const logic::OutputLogic& out : logic::OutputsOf(model)) {
        if (out.role == logic::PinRole::NotDriven) continue;
        if (out.pin < 1 || static_cast<std::size_t>(out.pin) > names.size() ||
            names[static_cast<std::size_t>(out.pin - 1)] != "NC")
            continue;
        warnings.push_back(
            "pin " + std::to_string(out.pin) + " is NC, but the " + galinfo[type].name +
            (Is16V8Family(type) ? std::string(" in ") + logic::ModeName(model.mode) + " mode"
                                : std::string()) +
            " drives it: whatever the board wires to it is driven against");
    }
    // The model lists the outputs from the highest pin down; a person reads them upwards.
    return {warnings.rbegin(), warnings.rend()};
}

} // namespace cli
