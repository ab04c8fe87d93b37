// The kernel's ports come from sysfs as the port layer reads them; access(2) tells whether this
// user may open each device without opening it, since opening a port is the session's to do.
#include "app/cli/report_lines.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "app/cli/json_output.h"
#include "app/common/program_version.h"
#include "platform/profile.h"
#include "port/ports.h"

namespace cli {

namespace {

bool asJson = false;
bool begun = false;
JsonObject object;

std::string KernelRelease() {
    struct utsname name {};
    return uname(&name) == 0 ? name.release : "unknown";
}

// The loaded modules that drive or stand in front of a parallel port.
std::string ParallelPortModules() {
    std::ifstream in("/proc/modules");
    std::string line, found;
    while (std::getline(in, line)) {
        const std::string module = line.substr(0, line.find(' '));
        if (module.find("parport") != std::string::npos || module == "ppdev" || module == "lp")
            found += (found.empty() ? "" : " ") + module;
    }
    return found.empty() ? "none loaded" : found;
}

// "/dev/parport0 at 0378 (read and write), ..." or why there is none.
std::string KernelPortsLine() {
    KernelPort ports[3];
    const int count = ReadKernelPorts(ports);
    if (count == 0) return "none listed by the kernel (modprobe parport_pc ppdev)";
    std::string text;
    for (int k = 0; k < count; ++k) {
        char base[16];
        std::snprintf(base, sizeof base, "%04X", ports[k].base);
        const bool exists = access(ports[k].device.c_str(), F_OK) == 0;
        const bool open = access(ports[k].device.c_str(), R_OK | W_OK) == 0;
        text += (k ? ", " : "") + std::string("LPT") + std::to_string(k + 1) + " " +
                ports[k].device + " at " + base +
                (!exists ? " (no device: modprobe ppdev)"
                 : open  ? " (may be opened)"
                         : " (not yours to open: join the group lp)");
    }
    return text;
}

// The emulated board's runs keep their settings in memory, apart from the user's file.
std::string SettingsLine(const Options& options) {
    const std::string path = ProfilePath();
    if (!options.start.virtualType.empty()) return path + " (not read with --virtual)";
    return path + (access(path.c_str(), F_OK) == 0 ? "" : " (absent: the defaults)");
}

std::string KeyOf(const std::string& name) {
    std::string key;
    for (char c : name)
        key += c == ' ' || c == ',' ? '_' : c;
    // "write, verify" -> "write_verify"
    for (std::size_t at; (at = key.find("__")) != std::string::npos;)
        key.erase(at, 1);
    return key;
}

} // namespace

void ReportLine(const std::string& name, const std::string& value) {
    if (asJson) {
        object.Text(KeyOf(name), value);
        return;
    }
    std::printf("%-16s %s\n", (name + ":").c_str(), value.c_str());
    std::fflush(stdout);
}

void BeginReport(const Options& options) {
    asJson = options.json;
    begun = true;
    ReportLine("program", "morvenix-cli " + startup::ProgramVersion());
    ReportLine("kernel", KernelRelease());
    ReportLine("parport modules", ParallelPortModules());
    ReportLine("settings", SettingsLine(options));
    ReportLine("kernel ports", KernelPortsLine());
}

void EndReport(const std::string& failure) {
    if (!begun) return;
    if (!failure.empty()) ReportLine("failed", failure);
    if (asJson) PrintJson(object);
    begun = false;
}

} // namespace cli
