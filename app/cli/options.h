// The command line of morvenix-cli: one command with its arguments, the type and port to
// choose in the main window, the pulse to pick in the parameter dialog, the answer to every
// question, and the start-up options shared with the window program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/common/startup.h"

namespace cli {

enum class Answer { Ask, Yes, No };

struct Options {
    std::string command;
    std::vector<std::string> args;
    std::string typeName;
    int type = 0; // GALTYPE of --type, 0 when not given
    int port = 0; // --port 1..3; 0: the first port present
    std::optional<int> pulse;
    std::string mapFile; // test --map OTHER: the map the vectors run against
    Answer answer = Answer::Ask;
    bool help = false, version = false;
    startup::StartOptions start;
};

// Fills `options` from argv; false with a sentence in `error` for a usage error.
bool ParseCommandLine(int argc, char** argv, Options* options, std::string* error);

extern const char kUsage[];

} // namespace cli
