// The report goes to standard output as "name: value" lines, ready to paste into a message;
// the steps' own lines still go to standard error as in every command. A socket where no chip
// answers, or a signature that names no type, fails the report and names why: a report that
// ends in success has read a chip.
#include "app/cli/report_command.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "app/cli/report_lines.h"
#include "app/cli/session_steps.h"
#include "app/cli/terminal.h"
#include "device/device.h"
#include "notice/outcome.h"
#include "notice/program.h"
#include "ops/signature.h"
#include "ops/verify_explain.h"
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
            : nochip                 ? std::string("no chip answers")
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
    const Result probed = TheSession().Probe();
    Line("signature", SignatureLine());
    std::fflush(stdout);
    if (probed.outcome == Outcome::NoChip) {
        Tell(std::string(progname) + ": " + kNoChipAnswers + SignatureAddressingNote(gal));
        run.Fail();
        return;
    }
    if (probed.outcome == Outcome::PortLost) {
        run.Fail(); // the port told why
        return;
    }
    if (signaturetype == UNKNOWN) {
        Note("the signature names no type: check that the chip is seated the right way round "
             "and that no line of the board is broken or stuck (run board-test)" +
             std::string(SignatureAddressingNote(gal)));
        run.Fail();
        return;
    }
    if (o.args.empty() || run.Halted()) return;
    if (!LoadCommandMap(dlg, true)) return;
    WriteLoadedMap(dlg);
    // The file's name without the folders above it: those are the user's own business.
    const std::string& name = CommandFileName();
    Line("write, verify", name.substr(name.rfind('/') + 1) + ": " +
                              (run.Halted() ? "failed" : "Verify ok."));
}

} // namespace cli
