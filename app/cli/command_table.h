// The commands of morvenix-cli, one row each: name, arguments, help, what the command needs
// and touches, which of the main window's buttons it presses and which outcome of the system
// is its success. The parser, the usage text, the dispatch, the start-up (no port for a
// command that touches none) and the exit status all read this table; the man page and the
// bash completion are held against it by a test.
#pragma once

#include <string>

#include "notice/outcome.h"

namespace cli {

// How a command is carried out in the main window (session.cpp).
enum class Runner {
    Read,       // signature check, Read GAL, Save JEDEC or print
    Write,      // Load JEDEC, Write GAL, Verify GAL, SECURITY after "Verify ok."
    Verify,     // Load JEDEC, Verify GAL
    BlankCheck, // Read GAL against a blank map
    Detect,     // the signature check with each family's addressing
    Operation,  // one button that runs one operation through the parameter dialog
    ReadPES,    // the signature editor shown and cancelled
    WritePES,   // the signature editor filled and confirmed
    Check,      // Load JEDEC and the warnings
    Logic,      // show and test: what the map does
    Build,      // the assembler: a source to a JEDEC file, without the window
    Diff,       // two maps (or sources) compared by their logic, without the window
    Rest,       // the board on the settings' port powered down, and nothing else
    BoardTest,  // the lines one at a time in a known state, for a meter at an empty socket
    Batch,      // write or verify, one chip after another (parsed into write's or verify's row)
    Report,     // what a report of a board needs: versions, kernel, port, signature
    Discovery,  // list and help: what the program knows, without the window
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
    int button;           // the main window's button of its operation, 0 for none
    int mode;             // power-up mode of that operation's parameter dialog, -1 for none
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
