// The command table. A row's help text is the usage text's, a line per "\n"; the name and
// arguments stand in a column of 23 characters before it, as in the options' part.
#include "app/cli/command_table.h"

#include "programmer/protocol.h"

namespace cli {

namespace {
constexpr Outcome kDone = Outcome::Done;
constexpr Outcome kVerified = Outcome::VerifyOk;
constexpr Outcome kNone = Outcome::None; // the command runs none of the session's commands
constexpr int kNoMode = -1;
} // namespace

// clang-format off
const CommandInfo kCommands[22] = {
    // name        args          min max type  reads  names  port   runner              mode             step          succeeds
    {"read",       "[OUT]",       0,  1, true,  false, true,  true,  Runner::Read,       kNoMode,         "Read GAL",   kDone,
     "signature check, Read GAL, then Save JEDEC to OUT,\n"
     "named exactly as given; read - writes the same framed\n"
     "file to standard output; without OUT the JEDEC text\n"
     "is printed for a person. A secured chip (every fuse\n"
     "reads 0) is refused. An OUT that exists is replaced\n"
     "after a question (--yes replaces, --no keeps it)."},
    {"write",      "FILE",        1,  1, true,  true,  true,  true,  Runner::Write,      kModeWriteGAL,   "Write GAL",  kVerified,
     "Load JEDEC, Write GAL, Verify GAL; a security fuse\n"
     "the map asks for is programmed (SECURITY) only after\n"
     "\"Verify ok.\""},
    {"verify",     "FILE",        1,  1, true,  true,  true,  true,  Runner::Verify,     kNoMode,         "Verify GAL", kVerified,
     "Load JEDEC, Verify GAL; a failed verify lists the\n"
     "fuses that differ (at most 32) and the count per\n"
     "region (array, UES, configuration)"},
    {"blank-check", "",           0,  0, true,  false, false, true,  Runner::BlankCheck, kNoMode,         "Read GAL",   kDone,
     "Read GAL and compare with a blank chip (every fuse 1)"},
    {"detect",     "",            0,  0, false, false, false, true,  Runner::Detect,     kNoMode,         "",           kNone,
     "read the signature with each family's addressing\n"
     "and print the type that answers (--type not needed)"},
    {"erase",      "",            0,  0, true,  false, false, true,  Runner::Operation,  kModeEraseGAL,   "Erase GAL",  kDone,
     "Erase GAL"},
    {"erase-all",  "",            0,  0, true,  false, false, true,  Runner::Operation,  kModeEraseAll,   "ERASE ALL",  kDone,
     "ERASE ALL (the signature too)"},
    {"security",   "",            0,  0, true,  false, false, true,  Runner::Operation,  kModeBurnSecurity, "SECURITY", kDone,
     "SECURITY (program the security fuse)"},
    {"read-pes",   "",            0,  0, false, false, false, true,  Runner::ReadPES,    kNoMode,         "",           kDone,
     "the signature bytes and what they mean (without\n"
     "--type the type is detected first)"},
    {"write-pes",  "B1 B2 ...",   1, -1, true,  false, false, true,  Runner::WritePES,   kModeWritePES,   "Write PES",  kDone,
     "Write PES with these bytes (two hex digits each)"},
    {"check",      "FILE",        1,  1, true,  true,  true,  false, Runner::Check,      kNoMode,         "",           kNone,
     "Load JEDEC for --type: where the text is not\n"
     "accepted, and warnings (line:column) for fields the\n"
     "reader ignores that look like fuse data"},
    {"show",       "FILE",        1,  1, false, true,  true,  false, Runner::Logic,      kNoMode,         "",           kNone,
     "the equations of the map"},
    {"test",       "FILE",        1,  1, false, true,  true,  false, Runner::Logic,      kNoMode,         "",           kNone,
     "run FILE's test vectors against its map, or against\n"
     "the map of --map OTHER (a map read back, say); show\n"
     "and test also take .pld sources, assembled first;\n"
     "test SRC.pld --vectors FILE runs FILE's vectors\n"
     "against the source's map"},
    {"build",      "SRC.pld",     1,  1, false, true,  true,  false, Runner::Build,      kNoMode,         "",           kNone,
     "assemble an equation source (GAL16V8, GAL20V8,\n"
     "GAL22V10) into SRC.jed, or into -o OUT (- for\n"
     "standard output); --type an Atmel twin for its map"},
    {"diff",       "A B",         2,  2, false, true,  true,  false, Runner::Diff,       kNoMode,         "",           kNone,
     "whether two maps (or sources) implement the same\n"
     "logic: what differs per output, then which fuses"},
    {"convert",    "FILE",        1,  1, false, true,  true,  false, Runner::Build,      kNoMode,         "",           kNone,
     "--from PALTYPE: a PAL's dump made into a GAL map for\n"
     "--type (default GAL16V8 or GAL20V8), proved to do\n"
     "what the PAL does, written to -o OUT (- for standard\n"
     "output; default FILE's name with the GAL's); a PAL\n"
     "no GAL can hold is refused with the reason"},
    {"rest",       "",            0,  0, false, false, false, true,  Runner::Rest,       kNoMode,         "",           kNone,
     "power the board on the settings' port (or --port)\n"
     "down, as at boot when the port appears"},
    {"board-test", "",            0,  0, false, false, false, true,  Runner::BoardTest,  kNoMode,         "",           kNone,
     "with the socket empty: each line in turn held high\n"
     "and low (VCC on, VPP for a few seconds) until you\n"
     "answer y (the meter shows it), n or q; names the\n"
     "lines that failed. --list prints the states"},
    {"batch",      "write|verify FILE", 2, 2, true, true, true, true, Runner::Batch,   kModeWriteGAL,   "Write GAL",  kVerified,
     "one chip after another: \"insert chip N and press\n"
     "Enter (q to stop)\", the signature checked (an empty\n"
     "socket or another type is told, the chip may be\n"
     "reseated), then write and verify (or verify), PASS\n"
     "or FAIL with the reason; q, the end of input or\n"
     "Ctrl-C ends it with the board powered down and a\n"
     "summary. The Enter is the go-ahead for each chip"},
    {"report",     "[FILE]",      0,  1, false, true,  true,  true,  Runner::Report,     kModeWriteGAL,   "Write GAL",  kNone,
     "what a report from a board needs: version, kernel,\n"
     "parport modules, port and base, type and signature;\n"
     "with FILE (a map of your choice) also its write\n"
     "and verify; nothing else of any file is shown"},
    {"list",       "",            0,  0, false, false, false, false, Runner::Discovery, kNoMode,         "",           kNone,
     "the types: name, pins, fuse count, family and the\n"
     "signature's type and maker codes (hex)"},
    {"help",       "[COMMAND]",   0,  1, false, false, false, false, Runner::Discovery, kNoMode,         "",           kNone,
     "this text, or COMMAND's usage and options (as\n"
     "COMMAND --help)"},
};
// clang-format on

const CommandInfo* FindCommand(const std::string& name) {
    for (const CommandInfo& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

std::string CommandsUsage() {
    constexpr std::size_t kColumn = 23;
    std::string text, portless;
    for (const CommandInfo& c : kCommands) {
        std::string head = "  " + std::string(c.name) + (*c.args ? " " : "") + c.args;
        head.resize(head.size() + 2 > kColumn ? head.size() + 2 : kColumn, ' ');
        text += head;
        for (const char* p = c.help; *p; ++p) {
            text += *p;
            if (*p == '\n') text += std::string(kColumn, ' ');
        }
        text += '\n';
        if (!c.touchesPort) portless += std::string(portless.empty() ? "" : ", ") + c.name;
    }
    // "check, show and test"
    const std::size_t last = portless.rfind(", ");
    if (last != std::string::npos) portless.replace(last, 2, " and ");
    return text + "  " + portless + " touch no port.\n";
}

} // namespace cli
