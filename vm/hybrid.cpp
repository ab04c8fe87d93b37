// The VM test's sabotage: a program that claims /dev/parport0 as the kernel's ppdev wants, but
// then drives the port's registers by port I/O (outb and inb at 0x378) instead of through the
// claim, recording its accesses in a port trace as the real program does. Its writes reach the
// board as ours would, so only the count of the ppdev register calls in the guest tells it
// from the real program; the VM test must fail it.
//   morvenix-vmhybrid TRACE
// Exit status 0 when it drove the board (rest, VCC on, rest), 1 when it could not.
#include <cstdio>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include "port/io.h"
#include "port/ports.h"
#include "port/power_rules.h"
#include "port/trace.h"
#include "port/wiring.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvenix-vmhybrid TRACE\n");
        return 1;
    }
    const int claim = open("/dev/parport0", O_RDWR | O_CLOEXEC);
    if (claim < 0 || ioctl(claim, PPEXCL) != 0 || ioctl(claim, PPCLAIM) != 0) {
        std::perror("morvenix-vmhybrid: /dev/parport0");
        return 1;
    }
    std::string error;
    if (!OpenPortTrace(argv[1], &error)) {
        std::fprintf(stderr, "morvenix-vmhybrid: %s\n", error.c_str());
        return 1;
    }
    constexpr uint16_t kBase = 0x378;
    portio::AttachPort(kBase, &kDirectPort, MakeDirectContext(kBase));
    if (!portio::PortReady(kBase, &error)) {
        std::fprintf(stderr, "morvenix-vmhybrid: %s\n", error.c_str());
        return 1;
    }
    const uint8_t powered = wiring::WithOn(wiring::kRestingControl, wiring::VCC, true);
    outp(kBase, 0x00);
    outp(kBase + 2, powered);
    inp(kBase + 1);
    usleep((powerrules::kVppOffBeforeVccOffMillis + 1) * 1000);
    outp(kBase + 2, wiring::kRestingControl);
    portio::DetachAllPorts();
    ioctl(claim, PPRELEASE);
    close(claim);
    return 0;
}
