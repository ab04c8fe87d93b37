// The rest command. Powering down is what the main window does at every start and at every
// change of port (TurnOff), so rest only has to open it on the right port and say the result.
#include "app/cli/rest_command.h"

#include <cstdio>

#include "app/cli/terminal.h"
#include "programmer/signal.h"

namespace cli {

bool RestsTheSettingsPort(const Options& options) {
    return options.info->runner == Runner::Rest && options.port == 0;
}

void RunRest(HWND, Run* run) {
    // A port that could not be reached has been told by the start-up's power-down.
    if (run->Halted()) return;
    if (lpt < 0 || lpt > 2 || lptport[lpt] == 0) {
        Note("rest: the settings choose no port that is present (Port in the [Morvenix] "
             "section); give --port N");
        run->Fail();
        return;
    }
    if (portfailed) {
        run->Fail();
        return;
    }
    char text[80];
    std::snprintf(text, sizeof text, "rest: the board on LPT%d (%04X) is powered down", lpt + 1,
                  lptport[lpt]);
    Say(text);
}

} // namespace cli
