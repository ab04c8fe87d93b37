// The printer-port table, filled from the kernel's list of parallel ports as the PC BIOS
// table was filled from the ports the BIOS found: LPT1 to LPT3 in the kernel's order. The
// kernel lists its ports on the parport bus (/sys/bus/parport/devices/parportN, beside the
// drivers' devices on that bus, which are no ports). The file tree is read below a root so
// that a test can hand it a fake /sys and /proc; a port without an I/O base (a USB adapter,
// say) has no place in the table and is left out.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "port/ports.h"

namespace {

uint16_t printerPorts[3];

// N of a name "parportN", or -1.
int PortNumber(std::string_view name) {
    constexpr std::string_view prefix = "parport";
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
    int number = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9' || number > 100000) return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The first number of base-addr (the file gives the base and, when there is one, the
// extended-mode base, in decimal); 0 when it is missing or no usable base.
uint16_t ReadBase(const std::filesystem::path& file) {
    std::ifstream in(file);
    unsigned long base = 0;
    if (!(in >> base) || base > 0xFFFD) return 0;
    return static_cast<uint16_t>(base);
}

// Every port the kernel drives that has an I/O base, in the kernel's order.
std::vector<KernelPort> AllKernelPorts(const std::filesystem::path& top) {
    std::error_code error;
    std::vector<int> numbers;
    for (const auto& entry :
         std::filesystem::directory_iterator(top / "sys/bus/parport/devices", error)) {
        const int number = PortNumber(entry.path().filename().string());
        if (number >= 0) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    std::vector<KernelPort> ports;
    for (int number : numbers) {
        const std::string name = "parport" + std::to_string(number);
        const uint16_t base = ReadBase(top / "proc/sys/dev/parport" / name / "base-addr");
        if (base != 0) ports.push_back(KernelPort{base, (top / "dev" / name).string()});
    }
    return ports;
}

std::filesystem::path Top(const std::string& root) {
    return root.empty() ? "/" : root;
}

} // namespace

int ReadKernelPorts(KernelPort out[3], const std::string& root) {
    const std::vector<KernelPort> ports = AllKernelPorts(Top(root));
    const int count = ports.size() < 3 ? static_cast<int>(ports.size()) : 3;
    std::copy(ports.begin(), ports.begin() + count, out);
    return count;
}

std::string KernelPortDevice(uint16_t base, const std::string& root) {
    for (const KernelPort& port : AllKernelPorts(Top(root)))
        if (port.base == base) return port.device;
    return "";
}

void SetPrinterPortTable(const uint16_t table[3]) {
    std::copy(table, table + 3, printerPorts);
}

const uint16_t* PrinterPortTable() {
    return printerPorts;
}

void UseKernelPorts(const std::string& root) {
    KernelPort ports[3];
    const int count = ReadKernelPorts(ports, root);
    uint16_t table[3] = {0, 0, 0};
    for (int i = 0; i < count; i++) {
        portio::AttachPort(ports[i].base, &kPpdevPort,
                           MakePpdevContext(ports[i].device, ports[i].base));
        table[i] = ports[i].base;
    }
    SetPrinterPortTable(table);
}
