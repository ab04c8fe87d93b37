// Parsing the command line. Every mistake is a usage error (exit status 2) found before the
// window opens, so that nothing touches a chip for a command line that cannot run to its end.
#include "app/cli/options.h"

#include <cstdlib>
#include <cstring>

namespace cli {

const char kUsage[] =
    "usage: morvenix-cli [options] COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  read [OUT.jed]        signature check, Read GAL, then Save JEDEC to OUT.jed;\n"
    "                        without OUT.jed the JEDEC text goes to standard output\n"
    "  write IN.jed          Load JEDEC, then Write GAL\n"
    "  verify IN.jed         Load JEDEC, then Verify GAL\n"
    "  erase                 Erase GAL\n"
    "  erase-all             ERASE ALL (the signature too)\n"
    "  security              SECURITY (program the security fuse)\n"
    "  read-pes              the signature bytes and what they mean\n"
    "  write-pes B1 B2 ...   Write PES with these bytes (two hex digits each)\n"
    "  check IN.jed          Load JEDEC for --type and report where it is not accepted\n"
    "\n"
    "options:\n"
    "  --type NAME           the device type: GAL16V8 GAL20V8 GAL22V10 ATF16V8B\n"
    "                        ATF22V10B ATF22V10C (required for every command)\n"
    "  --port N              LPT1..LPT3 as 1..3; default: the first port present\n"
    "  --virtual TYPE        the emulated board with a chip of TYPE in its socket\n"
    "  --chip FILE           with --virtual: the file that keeps the chip between runs\n"
    "                        (created blank when missing)\n"
    "  --real-time           with --virtual: pulses and waits take their real time\n"
    "  --trace FILE          write the port trace to FILE\n"
    "  --pulse MS            the pulse width to pick in the parameter dialog\n"
    "  --yes | --no          the answer to every question; without either, questions\n"
    "                        are asked on the terminal (and refused without one)\n"
    "  -h, --help            this text\n"
    "  --version             the version\n"
    "\n"
    "exit status: 0 done, 1 failed or stopped by a question, 2 usage error,\n"
    "             130/143 interrupted (the board is powered down first)\n";

namespace {

struct CommandInfo {
    const char* name;
    int minArgs, maxArgs; // -1: any number
    const char* argName;
};

constexpr CommandInfo kCommands[] = {
    {"read", 0, 1, "OUT.jed"},   {"write", 1, 1, "IN.jed"},         {"verify", 1, 1, "IN.jed"},
    {"erase", 0, 0, nullptr},    {"erase-all", 0, 0, nullptr},      {"security", 0, 0, nullptr},
    {"read-pes", 0, 0, nullptr}, {"write-pes", 1, -1, "B1 B2 ..."}, {"check", 1, 1, "IN.jed"},
};

bool ParseNumber(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

} // namespace

bool ParseCommandLine(int argc, char** argv, Options* options, std::string* error) {
    bool yes = false, no = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options->command.empty() && (arg.empty() || arg[0] != '-' || arg == "-")) {
            options->args.push_back(arg);
            continue;
        }
        switch (startup::TakeStartOption(argc, argv, &i, &options->start, error)) {
        case startup::OptionResult::Taken:
            continue;
        case startup::OptionResult::Error:
            return false;
        case startup::OptionResult::NotMine:
            break;
        }
        if (arg == "-h" || arg == "--help") {
            options->help = true;
        } else if (arg == "--version") {
            options->version = true;
        } else if (arg == "--yes") {
            yes = true;
        } else if (arg == "--no") {
            no = true;
        } else if (arg == "--type" || arg == "--port" || arg == "--pulse") {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            const char* value = argv[++i];
            if (arg == "--type") {
                options->typeName = value;
                options->type = startup::TypeOfName(value);
                if (!options->type) {
                    *error = "--type " + std::string(value) +
                             ": unknown type (known: " + startup::TypeNames() + ")";
                    return false;
                }
            } else if (arg == "--port") {
                if (!ParseNumber(value, 1, 3, &options->port)) {
                    *error = "--port " + std::string(value) + ": give 1, 2 or 3 (LPT1..LPT3)";
                    return false;
                }
            } else {
                int pulse = 0;
                if (!ParseNumber(value, 1, 100000, &pulse)) {
                    *error = "--pulse " + std::string(value) + ": give the width in milliseconds";
                    return false;
                }
                options->pulse = pulse;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else {
            options->command = arg;
        }
    }
    if (options->help || options->version) return true;
    if (yes && no) {
        *error = "--yes and --no exclude each other";
        return false;
    }
    options->answer = yes ? Answer::Yes : no ? Answer::No : Answer::Ask;
    if (!startup::CheckStartOptions(options->start, error)) return false;
    if (options->command.empty()) {
        *error = "no command given";
        return false;
    }
    const CommandInfo* info = nullptr;
    for (const CommandInfo& c : kCommands)
        if (options->command == c.name) info = &c;
    if (!info) {
        *error = "unknown command " + options->command;
        return false;
    }
    const int count = static_cast<int>(options->args.size());
    if (count < info->minArgs) {
        *error = options->command + ": missing " + info->argName;
        return false;
    }
    if (info->maxArgs >= 0 && count > info->maxArgs) {
        *error = options->command + ": too many arguments";
        return false;
    }
    if (!options->type) {
        *error = options->command + " needs --type NAME (" + startup::TypeNames() + ")";
        return false;
    }
    return true;
}

} // namespace cli
