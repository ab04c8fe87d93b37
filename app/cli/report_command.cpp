// The report goes to standard output as "name: value" lines, ready to paste into a message;
// the steps' own lines still go to standard error as in every command.
#include "app/cli/report_command.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "app/cli/report_lines.h"
#include "app/cli/session_steps.h"
#include "app/cli/terminal.h"
#include "device/device.h"
#include "ops/signature.h"
#include "port/ports.h"
#include "programmer/signal.h"

namespace cli {
namespace {

void Line(const std::string& name, const std::string& value) {
    ReportLine(name, value);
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
    // The lines that need no port came first (report_lines.cpp).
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
