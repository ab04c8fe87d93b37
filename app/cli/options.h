// The command line of morvenix-cli: one command with its arguments, the type and port to
// choose in the main window, the pulse to pick in the parameter dialog, the answer to every
// question, how much to print, and the start-up options shared with the window program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/cli/command_table.h"
#include "app/cli/serial_number.h"
#include "app/common/startup.h"

namespace cli {

enum class Answer { Ask, Yes, No };
enum class Verbosity { Quiet, Normal, Verbose };

struct Options {
    std::string command;
    const CommandInfo* info = nullptr; // the command's row, set once the command is known
    std::vector<std::string> args;
    std::string typeName;
    int type = 0; // GALTYPE of --type, 0 when not given (detect and read-pes find it)
    int port = 0; // --port 1..3; 0: the first port present
    // --port 1,2,3 or --port all: the command on each of these ports at once, one process per
    // port (ports_parallel.cpp); empty for one port. allPorts: every port present.
    std::vector<int> ports;
    bool allPorts = false;
    bool batch = false;    // batch write|verify: one chip after another (info: write's row)
    SerialPlan serial;     // write --serial START[:STEP], --serial-format, --serial-file
    std::string logFile;   // --log FILE: one JSON line per chip
    // --pulse: the width to pick, or -1 for a value that is no width at all (it is then
    // refused, as any width not offered, with the widths the dialog offers); pulseText as given.
    std::optional<int> pulse;
    std::string pulseText;
    std::string mapFile; // test --map OTHER: the map the vectors run against
    std::string output;      // build -o OUT
    std::string fromPal;     // convert, show, diff --from PALTYPE: the file is a PAL's dump
    std::string asPal;       // write, verify --as PALTYPE: the PAL's dump, converted for --type
    std::string vectorsFile; // test SRC --vectors FILE: FILE's vectors against SRC's map
    Answer answer = Answer::Ask;
    bool acceptChecksum = false; // --accept-checksum: OK to "Checksum given X calculated Y"
    bool unknownSignature = false; // --unknown-signature: Yes to "Unknown or illegal PES, continue?"
    bool securityWithoutVerify = false; // write --no-verify on a map that sets the security fuse
    bool noVerify = false;       // write --no-verify: Write GAL alone, as the window's button
    int retry = 0; // write --retry N: after a failed verify, erase and write again up to N times
    bool strict = false;         // check --strict: a warning fails the check
    bool undrivenNC = false;     // build --undriven-nc: no pin named NC is driven
    bool listStates = false;     // board-test --list: the states printed, no port touched
    bool json = false;           // --json: one JSON object on standard output
    Verbosity verbosity = Verbosity::Normal;
    bool help = false, version = false;
    startup::StartOptions start;
};

// Fills `options` from argv; false with a sentence in `error` for a usage error.
bool ParseCommandLine(int argc, char** argv, Options* options, std::string* error);

// The help text: the commands from the command table, then the options.
std::string UsageText();

// The usage text's entries of the options that belong to `command`, "" for none.
std::string OptionsOfCommand(const std::string& command);

// Whether --json is one of the command's options.
inline bool TakesJson(const CommandInfo& c) {
    return c.runner == Runner::Detect || c.runner == Runner::ReadPES ||
           c.runner == Runner::Report || c.runner == Runner::BlankCheck ||
           c.runner == Runner::Verify || (c.runner == Runner::Discovery && *c.args == '\0');
}

} // namespace cli
