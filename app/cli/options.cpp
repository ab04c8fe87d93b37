// Parsing the command line. Every mistake is a usage error (exit status 2) found before the
// window opens, so that nothing touches a chip for a command line that cannot run to its end.
#include "app/cli/options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "device/device.h"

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
    "An option's value may also follow an equals sign (--type=GAL16V8); after --\n"
    "every argument is the command or one of its arguments.\n"
    "\n"
    "write, verify and check refuse a file that holds no fuse map for --type: no\n"
    "JEDEC text, no L or F field, a text longer than the editor takes, or a QF\n"
    "fuse count that is not the type's.\n"
    "\n"
    "exit status: 0 done, 1 failed or stopped by a question, 2 usage error,\n"
    "             128 + the signal on Ctrl-C, SIGTERM, a hang-up (the board is\n"
    "             powered down first)\n";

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

bool IsValueOption(const std::string& name) {
    for (const char* known : {"--type", "--port", "--pulse", "--virtual", "--chip", "--trace"})
        if (name == known) return true;
    return false;
}

// Signature bytes as the help promises them: one or two hex digits each, as many as the
// type's signature has. The signature editor itself would take more ("0x1A", "+1").
bool CheckSignatureBytes(const Options& options, std::string* error) {
    const GALINFO& info = galinfo[options.type];
    if (options.args.size() != static_cast<std::size_t>(info.pesbytes)) {
        std::string labels; // as the signature editor names its fields
        for (int i = 0; i < info.pesbytes; ++i)
            labels += (i ? " " : "") + std::string(i < 4 ? "B" : "D") +
                      std::to_string(i < 4 ? i + 1 : i - 3);
        *error = "write-pes: the signature of " + std::string(info.name) + " has " +
                 std::to_string(info.pesbytes) + " bytes (" + labels + "); " +
                 std::to_string(options.args.size()) + " given";
        return false;
    }
    for (std::size_t k = 0; k < options.args.size(); ++k) {
        const std::string& byte = options.args[k];
        const bool hex =
            !byte.empty() && byte.size() <= 2 && std::all_of(byte.begin(), byte.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            });
        if (!hex) {
            *error = "write-pes: byte " + std::to_string(k + 1) + " \"" + byte +
                     "\" is not a byte; give two hex digits, 00 to FF";
            return false;
        }
    }
    return true;
}

} // namespace

bool ParseCommandLine(int argc, char** argv, Options* options, std::string* error) {
    // "--name=value" is "--name value"; after "--" every argument is a command or its argument.
    std::vector<std::string> words;
    std::vector<bool> literal;
    bool rest = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t equals = arg.find('=');
        if (!rest && arg == "--") {
            rest = true;
        } else if (!rest && arg.rfind("--", 0) == 0 && equals != std::string::npos &&
                   IsValueOption(arg.substr(0, equals))) {
            words.push_back(arg.substr(0, equals));
            literal.push_back(false);
            words.push_back(arg.substr(equals + 1));
            literal.push_back(true);
        } else {
            words.push_back(arg);
            literal.push_back(rest);
        }
    }
    std::vector<char*> list{argv[0]};
    for (std::string& w : words)
        list.push_back(w.data());
    list.push_back(nullptr);
    argc = static_cast<int>(words.size()) + 1;
    argv = list.data();

    bool yes = false, no = false;
    std::map<std::string, std::string> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (literal[i - 1] ||
            (!options->command.empty() && (arg.empty() || arg[0] != '-' || arg == "-"))) {
            if (options->command.empty())
                options->command = arg;
            else
                options->args.push_back(arg);
            continue;
        }
        if (IsValueOption(arg) && i + 1 < argc) {
            const auto [it, added] = given.emplace(arg, argv[i + 1]);
            if (!added && it->second != argv[i + 1]) {
                *error = arg + " given twice (" + it->second + " and " + argv[i + 1] + ")";
                return false;
            }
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
    if (options->command == "write-pes" && !CheckSignatureBytes(*options, error)) return false;
    return true;
}

} // namespace cli
