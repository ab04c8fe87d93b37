// The report goes to standard output as "name: value" lines, ready to paste into a message;
// the steps' own lines still go to standard error as in every command.
#include "app/cli/report_command.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/cli/session_steps.h"
#include "app/cli/terminal.h"
#include "app/common/program_version.h"
#include "device/device.h"
#include "ops/signature.h"
#include "port/ports.h"
#include "programmer/signal.h"

namespace cli {
namespace {

void Line(const std::string& name, const std::string& value) {
    std::printf("%-16s %s\n", (name + ":").c_str(), value.c_str());
}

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

std::string PortLine(const Options& o) {
    if (lpt < 0 || lpt > 2 || lptport[lpt] == 0) return "none";
    char text[64];
    std::snprintf(text, sizeof text, "LPT%d at %04X", lpt + 1, lptport[lpt]);
    std::string device = !o.start.virtualType.empty()
                             ? "the emulated board"
                             : KernelPortDevice(static_cast<uint16_t>(lptport[lpt]));
    return std::string(text) + " (" + (device.empty() ? "direct I/O" : device) + ")";
}

std::string SignatureLine() {
    std::string bytes;
    for (int k = 0; k < galinfo[gal].pesbytes; ++k) {
        char two[4];
        std::snprintf(two, sizeof two, "%s%02X", k ? " " : "", pes[k]);
        bytes += two;
    }
    return bytes + " (" +
           (signaturetype != UNKNOWN ? std::string("names the ") + galinfo[signaturetype].name
                                     : std::string("names no type")) +
           ")";
}

} // namespace

void RunReport(HWND dlg, Run& run) {
    const Options& o = run.options;
    Line("program", "morvenix-cli " + startup::ProgramVersion());
    Line("kernel", KernelRelease());
    Line("parport modules", ParallelPortModules());
    Line("port", PortLine(o));
    std::fflush(stdout);
    if (!o.type && !DetectAndSelectType(dlg)) {
        Line("type", "none answers");
        return;
    }
    Line("type", std::string(galinfo[gal].name) + (o.type ? " (--type)" : " (detected)"));
    TheSession().Probe();
    Line("signature", SignatureLine());
    std::fflush(stdout);
    if (o.args.empty() || run.Halted()) return;
    if (!LoadCommandMap(dlg, true)) return;
    WriteLoadedMap(dlg);
    // The file's name without the folders above it: those are the user's own business.
    const std::string& name = CommandFileName();
    Line("write, verify", name.substr(name.rfind('/') + 1) + ": " +
                              (run.Halted() ? "failed" : "Verify ok."));
}

} // namespace cli
