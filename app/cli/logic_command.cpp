// Placeholder until the logic model lands: every logic command is refused as unknown.
#include "app/cli/logic_command.h"

#include <cstdio>

namespace cli {

int RunLogicCommand(const Options& options, const std::string&, const std::string*) {
    std::fprintf(stderr, "morvenix-cli: %s is not available yet\n", options.command.c_str());
    return 2;
}

} // namespace cli
