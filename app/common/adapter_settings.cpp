// The adapter's keys in [Morvenix]. A GPIO line is named by its offset on the chip, so a
// key that is missing, or two keys naming one line, would drive a line nobody wired: each is
// refused with the key named.
#include "app/common/adapter_settings.h"

#include <cerrno>
#include <cstdlib>

#include "platform/profile.h"
#include "port/adapter_wiring.h"

namespace startup {
namespace {

constexpr const char* kSection = "Morvenix";

std::string Key(const char* key) {
    char text[256] = "";
    GetProfileString(kSection, key, "", text, sizeof text);
    return text;
}

} // namespace

bool ChooseAdapter(const std::string& given, AdapterChoice* choice, std::string* error) {
    const std::string text = given.empty() ? Key("Adapter") : given;
    if (text.empty()) {
        *choice = {};
        return true;
    }
    if (ParseAdapter(text, choice)) return true;
    *error = (given.empty() ? "Adapter=" + text + " in [Morvenix] of " + ProfilePath()
                            : "--port " + text) +
             ": not a port kind (give " + kAdapterNames + ")";
    return false;
}

bool ReadGpioLines(GpioLines* lines, std::string* error) {
    const std::string where = " in [Morvenix] of " + ProfilePath();
    lines->chip = Key(adapter::kGpioChipKey);
    if (lines->chip.empty()) {
        *error = std::string("The GPIO adapter needs the key ") + adapter::kGpioChipKey +
                 " (such as gpiochip0, see gpiodetect) and the line offsets GpioD0 .. GpioAck" +
                 where;
        return false;
    }
    for (size_t i = 0; i < adapter::kGpioLines.size(); i++) {
        const char* key = adapter::kGpioLines[i].key;
        const std::string text = Key(key);
        char* end = nullptr;
        errno = 0;
        const unsigned long offset = std::strtoul(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno != 0 || text[0] == '-' || offset > 65535) {
            *error = std::string("The GPIO adapter needs the key ") + key +
                     ", the offset of the line for " +
                     adapter::PortLineName(adapter::kGpioLines[i].line) + " (DB-25 pin " +
                     std::to_string(adapter::Db25Pin(adapter::kGpioLines[i].line)) + "), as a " +
                     "whole number" + where + (text.empty() ? "" : "; it says " + text);
            return false;
        }
        lines->offsets[i] = static_cast<unsigned>(offset);
        for (size_t j = 0; j < i; j++)
            if (lines->offsets[j] == lines->offsets[i]) {
                *error = std::string(adapter::kGpioLines[j].key) + " and " + key +
                         " name the same line " + text + where;
                return false;
            }
    }
    return true;
}

} // namespace startup
