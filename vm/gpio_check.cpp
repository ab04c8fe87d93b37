// The guest prints, per held state, "@@HOLD NAME DATA CONTROL STATUS" (from the holder) and
// then "@@GPIO NAME KEY VALUE" for each of the thirteen lines, KEY the line's [Morvenix] key
// and VALUE what gpio-sim's sim_gpioN/value gave. An output line must be at the connector
// level the wiring gives its register byte; ACK, an input the guest pulled one way, must come
// back in the status byte as the level it was pulled to.
#include "vm/gpio_check.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "port/adapter_wiring.h"
#include "port/wiring.h"
#include "vm/gpio_states.h"

namespace {

struct Held {
    unsigned data = 0, control = 0, status = 0;
    bool seen = false;
    std::map<std::string, int> values; // key -> level read through gpio-sim
};

} // namespace

int CheckGpioSim(const std::string& consoleLog) {
    std::ifstream in(consoleLog);
    if (!in) {
        std::printf("gpio-sim: FAILED: cannot read %s\n", consoleLog.c_str());
        return 1;
    }
    std::map<std::string, Held> held;
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::istringstream words(text);
        std::string tag, name;
        words >> tag >> name;
        if (tag == "@@HOLD") {
            Held& h = held[name];
            words >> std::hex >> h.data >> h.control >> h.status;
            h.seen = !words.fail();
        } else if (tag == "@@GPIO") {
            std::string key;
            int value = -1;
            words >> key >> value;
            held[name].values[key] = words.fail() ? -1 : value;
        }
    }
    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::printf("gpio-sim: FAILED: %s\n", what.c_str());
        failures++;
    };
    for (const gpiosim::State& e : gpiosim::kStates) {
        const Held& h = held[e.name];
        if (!h.seen) {
            fail(std::string("the state ") + e.name + " was not held");
            continue;
        }
        char head[96];
        std::snprintf(head, sizeof head, "%s (data %02X, control %02X, status %02X)", e.name,
                      h.data, h.control, h.status);
        std::printf("gpio-sim: %s\n", head);
        if (h.control != e.control)
            fail(std::string(e.name) + ": the control byte is not the wiring's for that state");
        const adapter::PortLine ack = adapter::kGpioLines.back().line;
        if (h.data != e.data || adapter::LevelOf(ack, static_cast<uint8_t>(h.status)) != e.ackHigh)
            fail(std::string(e.name) + ": the data byte or ACK's level is not the state's");
        for (const adapter::GpioLine& g : adapter::kGpioLines) {
            const auto found = h.values.find(g.key);
            const int got = found == h.values.end() ? -1 : found->second;
            const bool input = g.line.reg == wiring::Register::Status;
            const unsigned value = g.line.reg == wiring::Register::Data ? h.data : h.control;
            const int want = input ? ((h.status & g.line.mask) != 0) == !adapter::PortInverts(g.line)
                                   : adapter::LevelOf(g.line, static_cast<uint8_t>(value));
            char line[160];
            std::snprintf(line, sizeof line, "  %-12s %-9s DB-25 %2d  %s %d, gpio-sim %d", g.key,
                          adapter::PortLineName(g.line), adapter::Db25Pin(g.line),
                          input ? "status says" : "wiring says", want, got);
            if (got == want) {
                std::printf("gpio-sim: %s\n", line);
            } else {
                fail(std::string(e.name) + ":" + line);
            }
        }
    }
    if (failures == 0) std::printf("gpio-sim: every line of every state as the wiring says\n");
    return failures == 0 ? 0 : 1;
}
