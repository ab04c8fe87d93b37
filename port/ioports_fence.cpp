// /proc/ioports lists each claimed range as "first-last : owner", nested by two spaces per
// level; the deepest entries are the drivers, the outer ones the buses and devices they sit
// on. The owner of a range is therefore the deepest entry that overlaps it. A reader without
// CAP_SYS_ADMIN sees every range as 0000-0000, and then nothing can be told.
#include "port/ioports_fence.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "port/ports.h"

namespace {

struct Claim {
    unsigned first, last;
    int depth;
    std::string owner;
};

bool ParseLine(const std::string& line, Claim* claim) {
    size_t spaces = line.find_first_not_of(' ');
    if (spaces == std::string::npos) return false;
    unsigned first = 0, last = 0;
    int used = 0;
    if (std::sscanf(line.c_str() + spaces, "%x-%x : %n", &first, &last, &used) != 2 || used == 0)
        return false;
    *claim = Claim{first, last, static_cast<int>(spaces / 2), line.substr(spaces + used)};
    return true;
}

// The windows of a PCI bus (and the root "PCI Bus" ones) hold whatever lies inside them; they
// claim no register of their own.
bool IsBusWindow(const std::string& owner) {
    return owner.rfind("PCI Bus", 0) == 0 || owner.rfind("PCI CardBus", 0) == 0;
}

bool IsParallelPortDriver(const std::string& owner) {
    return owner.rfind("parport", 0) == 0;
}

// A range a PCI device's resource holds and no driver has claimed within: "0000:03:00.0".
bool IsUnclaimedPciDevice(const std::string& owner) {
    unsigned domain = 0, bus = 0, slot = 0, function = 0;
    int used = 0;
    return std::sscanf(owner.c_str(), "%4x:%2x:%2x.%1u%n", &domain, &bus, &slot, &function,
                       &used) == 4 &&
           static_cast<size_t>(used) == owner.size();
}

FenceAnswer Refuse(const std::string& message) {
    return FenceAnswer{FenceAnswer::Refused, "", message};
}

} // namespace

std::string RegisterRange(uint16_t base) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04X-0x%04X", base, base + 2);
    return text;
}

FenceAnswer CheckDirectRange(uint16_t base, const std::string& root) {
    const std::filesystem::path top(root.empty() ? "/" : root);
    std::ifstream in(top / "proc/ioports");
    if (!in)
        return Refuse("Refusing direct access to I/O ports " + RegisterRange(base) +
                      ": cannot read /proc/ioports to check that no driver owns them.");
    std::vector<Claim> claims;
    bool anyAddress = false;
    std::string line;
    Claim claim;
    while (std::getline(in, line))
        if (ParseLine(line, &claim)) {
            anyAddress = anyAddress || claim.last != 0;
            claims.push_back(claim);
        }
    if (!claims.empty() && !anyAddress)
        return Refuse("Refusing direct access to I/O ports " + RegisterRange(base) +
                      ": /proc/ioports hides its addresses from this user, so it cannot be "
                      "checked that no driver owns them. Direct port access needs root.");

    const unsigned last = base + 2u;
    int deepest = -1;
    for (const Claim& c : claims)
        if (c.first <= last && c.last >= base && !IsBusWindow(c.owner) && c.depth > deepest)
            deepest = c.depth;
    for (const Claim& c : claims) {
        if (c.depth != deepest || c.first > last || c.last < base || IsBusWindow(c.owner)) continue;
        if (IsUnclaimedPciDevice(c.owner)) {
            // A parallel-port card the kernel has not taken (parport_pc probes only the
            // legacy bases and the cards it knows): the kernel can take it by its base.
            // parport_pc takes its bases only when it loads, and a list of them replaces the
            // ones it would probe: the onboard port's is given with the card's.
            char hint[240];
            std::snprintf(hint, sizeof hint,
                          ": refusing direct access. If it is a parallel-port card, have the "
                          "kernel take it with the onboard port (sudo rmmod lp ppdev "
                          "parport_pc, then sudo modprobe parport_pc io=0x378,0x%X "
                          "irq=none,none and sudo modprobe ppdev).",
                          static_cast<unsigned>(base));
            return Refuse(RegisterRange(base) + " belongs to the PCI device " + c.owner +
                          ", which no driver has claimed" + hint);
        }
        if (!IsParallelPortDriver(c.owner))
            return Refuse(RegisterRange(base) + " belongs to " + c.owner +
                          ", not to a parallel port: refusing direct access. Check the port "
                          "address (LPT1..LPT3 in the settings).");
    }
    if (deepest < 0) return FenceAnswer{FenceAnswer::Free, "", ""};
    const std::string device = KernelPortDevice(base, root);
    if (!device.empty()) return FenceAnswer{FenceAnswer::KernelPort, device, ""};
    return Refuse("Refusing direct access to I/O ports " + RegisterRange(base) +
                  ": they belong to the kernel's parallel-port driver, but no port of it "
                  "starts at this address. Check the port address against "
                  "/proc/sys/dev/parport/*/base-addr.");
}
