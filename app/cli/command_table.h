// The commands of morvenix-cli, one row each: name, arguments, help, what the command needs
// and touches, the operation whose pulse it confirms and which outcome of the session is its
// success. The parser, the usage text, the dispatch, the start-up (no port for a
// command that touches none) and the exit status all read this table; the man page and the
// bash completion are held against it by a test.
#pragma once

#include <string>

#include "notice/outcome.h"

namespace cli {

// How a command is carried out on the session (session.cpp).
enum class Runner {
    Read,       // signature check, Read GAL, Save JEDEC or print
    Write,      // Load JEDEC, Write GAL, Verify GAL, SECURITY after "Verify ok."
    Verify,     // Load JEDEC, Verify GAL
    BlankCheck, // Read GAL against a blank map
    Detect,     // the signature check with each family's addressing
    Operation,  // one operation (erase, erase all, security) after its pulse is confirmed
    ReadPES,    // the signature read and told
    WritePES,   // the signature written with the given bytes
    Check,      // Load JEDEC and the warnings
    Logic,      // show and test: what the map does
    Build,      // the assembler: a source to a JEDEC file, no port
    Diff,       // two maps (or sources) compared by their logic, no port
    Rest,       // the board on the settings' port powered down, and nothing else
    BoardTest,  // the lines one at a time in a known state, for a meter at an empty socket
    Batch,      // write or verify, one chip after another (parsed into write's or verify's row)
    Report,     // what a report of a board needs: versions, kernel, port, signature
    Discovery,  // list and help: what the program knows, no port
};

struct CommandInfo {
    const char* name;
    const char* args;     // as usage shows them: "[OUT]", "FILE", "B1 B2 ...", ""
    int minArgs, maxArgs; // -1: any number
    bool needsType;       // detect and read-pes find the type, show and test take it from QF
    bool readsFile;       // the first argument (and --map) is a JEDEC file, read at start
    bool namesFile;       // the first argument is a file of the command (read's OUT too)
    bool touchesPort;
    Runner runner;
    int mode;             // power-up mode of its operation (the pulse confirmed), -1 for none
    const char* step;     // the operation as its step line names it: "Erase GAL: done (...)"
    Outcome succeeds;     // the system's outcome that is the command's success (exit 0)
    const char* help;     // usage text; lines after the first are indented under it
};

extern const CommandInfo kCommands[22];

// The row of `name`, null for none.
const CommandInfo* FindCommand(const std::string& name);

// The commands' part of the usage text, in table order.
std::string CommandsUsage();

} // namespace cli
