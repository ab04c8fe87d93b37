// The pulse confirmation's texts: the device line names the maker and supply the signature
// gives (the Atmel parts, which spell their name there instead, by the type), the signature
// line the type's signature bytes, the parameter line what the signature calls for. The erase
// modes offer the erase widths, every other mode the programming widths.
#include "session/pulse_question.h"

#include <cstdio>

#include "device/device.h"
#include "device/globals.h"
#include "device/maker.h"
#include "programmer/protocol.h"

namespace {

constexpr int kListCount = 14; // programming widths offered: duration[0..13]
constexpr int kEraseCount = 6; // erase widths offered: 12, 25, 50, 100, 200, 400

std::string DeviceLine() {
    const GALINFO& info = galinfo[gal];
    std::string line;
    // On a GAL a letter of a spelled name is no maker code.
    if (info.maker != kMakerInPES) {
        line = std::string("  ") + makers[info.maker].shortname;
    } else {
        const MAKER* maker = MakerOfCode(pes[3]);
        line = (pes[1] & 0x10) ? "3.3V " : "5V ";
        line += maker && maker->coded ? maker->shortname : "Unknown";
    }
    return line + " " + info.name;
}

std::string SignatureLine() {
    std::string line = "PES:";
    const int count = galinfo[gal].pesbytes;
    for (int i = 0; i < count && i < static_cast<int>(sizeof pes); i++) {
        char two[4];
        std::snprintf(two, sizeof two, " %02X", pes[i]);
        line += two;
    }
    return line;
}

} // namespace

PulseQuestion PulseQuestionFor(int mode) {
    PulseQuestion q{};
    q.mode = mode;
    q.caption = mode >= 0 && mode < 10 ? caption[mode] : "";
    q.deviceLine = DeviceLine();
    q.signatureLine = SignatureLine();
    char line[128];
    std::snprintf(line, sizeof line, "VPP=%d.%02dV Prog-Pulse=%dms Erase-Pulse=%dms", vpp / 4,
                  (vpp % 4) * 25, progtime, erasetime);
    q.parameterLine = line;
    q.erase = mode == kModeEraseGAL || mode == kModeEraseAll;
    q.label = q.erase ? "Erase-Pulse" : "Prog-Pulse";
    const int current = q.erase ? erasetime : progtime;
    q.selected = -1;
    const int count = q.erase ? kEraseCount : kListCount;
    for (int k = 0; k < count; k++) {
        const int width = q.erase ? (25 << k) / 2 : duration[k];
        if (width == current) q.selected = static_cast<int>(q.offered.size());
        q.offered.push_back(width);
    }
    return q;
}

bool ConfirmPulse(Asker& asker, int mode) {
    const PulseQuestion question = PulseQuestionFor(mode);
    const int width = asker.ConfirmPulse(question);
    if (width <= 0) return false;
    (question.erase ? erasetime : progtime) = static_cast<int16_t>(width);
    confirmedmode = mode;
    return true;
}
