// The names of the port kinds, as --port and the [Morvenix] key Adapter give them.
#include <strings.h>

#include "port/adapters.h"

const char kAdapterNames[] = "parport, ftdi, ftdi:SERIAL or gpio";

bool ParseAdapter(const std::string& text, AdapterChoice* choice) {
    const auto is = [&text](const char* name) { return strcasecmp(text.c_str(), name) == 0; };
    if (is("parport")) {
        *choice = {AdapterChoice::Parport, ""};
        return true;
    }
    if (is("gpio")) {
        *choice = {AdapterChoice::Gpio, ""};
        return true;
    }
    if (is("ftdi")) {
        *choice = {AdapterChoice::Ftdi, ""};
        return true;
    }
    // A serial number is what the adapter's EEPROM holds: printable, without spaces.
    if (text.size() > 5 && strncasecmp(text.c_str(), "ftdi:", 5) == 0) {
        const std::string serial = text.substr(5);
        for (const char c : serial)
            if (c <= ' ' || c > '~') return false;
        *choice = {AdapterChoice::Ftdi, serial};
        return true;
    }
    return false;
}
