// morvenix-cli list and help: what the program knows, without a port or a window. list prints
// every type the board programs (name, pins, fuse count, family, the signature's codes), as a
// table or with --json as one object; help prints the usage, or one command's.
#pragma once

#include <string>

#include "app/cli/options.h"

namespace cli {

// list's table, or its JSON object.
std::string TypeListText();
std::string TypeListJson();

// One command's usage: its line, its help and the options that belong to it.
std::string CommandUsage(const CommandInfo& command);

// list, or help [COMMAND]: the exit status.
int RunDiscovery(const Options& options);

// For a command line whose command is not known: "unknown command X" with the closest name
// or the list of commands.
std::string UnknownCommand(const std::string& name);

} // namespace cli
