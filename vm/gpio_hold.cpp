// The guest's holder of board states on GPIO lines: the GPIO adapter of the port layer, with
// the chip and offsets of [Morvenix], is driven into each state of vm/gpio_states.h in turn,
// and each is held until a line comes on standard input, so that the guest can read the lines'
// values through the kernel's gpio-sim meanwhile. Before each it asks for ACK's pull with
// "@@PULL pull-up|pull-down" and waits for a line; then it prints "@@HOLD NAME DATA CONTROL
// STATUS" (hex register bytes, the status as read back) once the writes are made, and "@@END"
// after the last; the host holds the lines read against the wiring for those bytes.
//   morvenix-vmgpio        (the keys GpioChip, GpioD0 .. GpioAck as morvenix-cli reads them)
// Exit status 0 after the last state went back to rest, 1 when the port cannot be used.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/common/adapter_settings.h"
#include "port/adapters.h"
#include "port/io.h"
#include "port/power_rules.h"
#include "port/wiring.h"
#include "vm/gpio_states.h"

namespace {

constexpr uint16_t kBase = 0x378;

bool WaitForGo() {
    char line[16];
    return std::fgets(line, sizeof line, stdin) != nullptr;
}

} // namespace

int main() {
    GpioLines lines;
    std::string error;
    if (!startup::ReadGpioLines(&lines, &error)) {
        std::printf("morvenix-vmgpio: %s\n", error.c_str());
        return 1;
    }
    portio::AttachPort(kBase, &kGpioPort, MakeGpioContext(lines, kBase));
    if (!portio::PortReady(kBase, &error)) {
        std::printf("morvenix-vmgpio: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    for (const gpiosim::State& s : gpiosim::kStates) {
        std::printf("@@PULL %s\n", s.ackHigh ? "pull-up" : "pull-down");
        std::fflush(stdout);
        if (!WaitForGo()) break;
        outp(kBase, s.data);
        outp(kBase + 2, s.control);
        const int read = inp(kBase + 1);
        if (!portio::PortReady(kBase, &error)) {
            std::printf("morvenix-vmgpio: %s: %s\n", s.name, error.c_str());
            status = 1;
            break;
        }
        std::printf("@@HOLD %s %02X %02X %02X\n", s.name, s.data, s.control, read);
        std::fflush(stdout);
        if (!WaitForGo()) break;
    }
    std::printf("@@END\n");
    std::fflush(stdout);
    // Back to rest the way every power-down goes: VPP off first, VCC after it, SCLK low while
    // VCC is still on.
    outp(kBase + 2, gpiosim::kPowered);
    outp(kBase, 0);
    usleep((powerrules::kVppOffBeforeVccOffMillis + 1) * 1000);
    outp(kBase + 2, wiring::kRestingControl);
    portio::DetachAllPorts();
    return status;
}
