// Parsing the command line with getopt_long (so --opt=value, bundled short options and "--"
// behave as in every other tool). Every mistake is a usage error (exit status 2) found before
// the window opens, so that nothing touches a chip for a command line that cannot run to its
// end; an empty value is a mistake too, since "--virtual=$UNSET" must not mean real hardware.
#include "app/cli/options.h"

#include <getopt.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/cli/list_command.h"
#include "app/cli/suggest.h"
#include "device/device.h"
#include "logic/pal_types.h"
#include "port/adapters.h"
#include "port/ports.h"

namespace cli {

namespace {

const char kUsageHead[] =
    "usage: morvenix-cli [options] COMMAND [ARGS]\n"
    "\n"
    "commands (FILE may be - for standard input):\n";

const char kUsageOptions[] =
    "\n"
    "options:\n"
    "  --type NAME          GAL16V8 GAL20V8 GAL22V10 ATF16V8B ATF22V10B ATF22V10C\n"
    "                       (needed by every command but detect and read-pes;\n"
    "                       show and test take it from the map's QF when not given)\n"
    "  --port N             LPT1..LPT3 as 1..3, LPT1 (in any case) or\n"
    "                       /dev/parport0; default: the first port present\n"
    "  --port ADAPTER       ftdi, ftdi:SERIAL (an FT232H/FT2232H) or gpio (the\n"
    "                       [Morvenix] Gpio keys) in place of the parallel port\n"
    "  --port 1,2,3 | all   the command on each of these ports at once, one process\n"
    "                       per port, each line told with its port (LPT2: ...);\n"
    "                       status 0 only when every port succeeded; questions\n"
    "                       need --yes or --no; with --virtual, all is LPT1 to\n"
    "                       LPT3 and --chip c%d.txt gives each port its chip\n"
    "  --virtual TYPE       the emulated board with a chip of TYPE in its socket\n"
    "  --chip FILE          with --virtual: the file that keeps the chip between\n"
    "                       runs (created blank when missing); %d stands for\n"
    "                       the port's number, and in a batch %n for the chip's\n"
    "  --real-time          with --virtual: pulses and waits take their real time\n"
    "  --via ADAPTER        with --virtual: the board behind the ftdi or gpio\n"
    "                       adapter's model\n"
    "  --fault SPEC         with --virtual: a fault of the board or the socket,\n"
    "                       given again for more: LINE=0 or LINE=1 (VCC VPP PV\n"
    "                       STB SCLK SDIN SDOUT ROW0..ROW5 stuck at the chip),\n"
    "                       weak=P (a cell stays erased with probability P,\n"
    "                       0 < P <= 1), empty or reversed; SPEC@K: a batch's\n"
    "                       K-th chip only\n"
    "  --fault-seed N       with --virtual: the weak cells' choice (default 1)\n"
    "  --trace FILE         write the port trace to FILE\n"
    "  --vcd FILE           write the device lines to FILE as a Value Change Dump\n"
    "  --pulse MS           the pulse width to pick in the parameter dialog,\n"
    "                       checked against the widths it offers before the\n"
    "                       board is touched\n"
    "  --no-verify          write: Write GAL alone, as the window's button does;\n"
    "                       refused for a map that sets the security fuse, unless\n"
    "                       --security-without-verify is given too\n"
    "  --retry N            write: after a failed verify, Erase GAL and write\n"
    "                       again, up to N times (0 to 99, default 0); the\n"
    "                       status is the last verify's, and a security fuse\n"
    "                       waits for the verify that passes\n"
    "  --security-without-verify\n"
    "                       write --no-verify: program the security fuse the map\n"
    "                       asks for with no verify before it\n"
    "  --serial START[:STEP]\n"
    "                       write: the chip's UES gets the number START (a batch's\n"
    "                       next chips START+STEP, ...), written into the map so\n"
    "                       that the verify checks it\n"
    "  --serial-format F    decimal (the default) or hex: ASCII digits zero-padded\n"
    "                       over the whole UES; binary: a big-endian counter over\n"
    "                       its bytes; a number that does not fit is refused\n"
    "  --serial-file FILE   the next number is kept in FILE, locked only while a\n"
    "                       number is taken or given back: no number twice, and\n"
    "                       a failed chip's number goes back (SERIAL NUMBERS in\n"
    "                       man morvenix-cli)\n"
    "  --log FILE           write, verify, batch: append one JSON line per chip\n"
    "  --map OTHER          test: run the vectors against OTHER's map\n"
    "  --vectors FILE       test: run FILE's vectors against the map being tested\n"
    "  -o, --output OUT     build, convert: the file to write\n"
    "  --from PALTYPE       convert, show, diff: the file is a dump of that PAL\n"
    "                       (PAL16L8, PAL16R4, PAL20L8, ...)\n"
    "  --as PALTYPE         write, verify, batch: the file is a dump of that PAL,\n"
    "                       converted in memory for --type and written as its map\n"
    "  --strict             check: a warning fails the check\n"
    "  --undriven-nc        build: leave the pins the source names NC undriven\n"
    "                       (complex mode or an output never enabled)\n"
    "  --list               board-test: print the states it holds, one a line,\n"
    "                       for a logic probe; no port is touched\n"
    "  --yes | --no         the answer to the go-ahead questions: the parameter\n"
    "                       dialog, SECURITY, ERASE ALL, erasing a MASTER, the\n"
    "                       change to the detected type, replacing read's and\n"
    "                       build's OUT, leaving build's NC pins undriven;\n"
    "                       without either they are asked on the terminal\n"
    "                       (and refused when there is none)\n"
    "  --unknown-signature  answer Yes to \"Unknown or illegal PES, continue?\",\n"
    "                       which --yes does not answer: without it a signature\n"
    "                       that names no type stops the command\n"
    "  --accept-checksum    answer OK to \"Checksum given X calculated Y\"; without\n"
    "                       it (and without a terminal) a map whose fuses do not\n"
    "                       match its checksum stops the command, even with --yes\n"
    "  --json               detect, read-pes, report, blank-check, verify, list:\n"
    "                       one JSON object on standard output in place of the\n"
    "                       lines for a person\n"
    "  -q, --quiet          print nothing on success: only errors and questions\n"
    "  -v, --verbose        also the parameter dialog's lines and every message\n"
    "  -h, --help           this text (COMMAND --help: that command's usage)\n"
    "  -V, --version        the version\n"
    "\n"
    "A value may follow an equals sign (--type=GAL16V8); no value may be empty.\n"
    "Short options may be bundled (-qh); after -- every argument is the command\n"
    "or one of its arguments, so a file name may start with a dash.\n"
    "\n"
    "Questions name their answers, [y]es/[n]o/[c]ancel or [o]k/[c]ancel; an\n"
    "answer that is none of them repeats the question.\n"
    "\n"
    "write, verify, check, show and test refuse a file that holds no fuse map\n"
    "for --type: no JEDEC text, no L or F field, a text longer than the editor\n"
    "takes, or a QF fuse count that is not the type's.\n"
    "\n"
    "exit status: 0 done (verified, blank, accepted), 1 failed or stopped by a\n"
    "             question (a closed pipe or full disk on standard output is a\n"
    "             failure), 2 usage error, 128 + the signal on Ctrl-C, SIGTERM,\n"
    "             a hang-up (the board is powered down first)\n";

} // namespace

std::string UsageText() {
    return kUsageHead + CommandsUsage() + kUsageOptions;
}

// An option's entry in the usage text belongs to the commands named before the colon its
// text opens with ("write, verify, batch: append ..."), the first word of each.
std::string OptionsOfCommand(const std::string& command) {
    std::istringstream lines(kUsageOptions);
    std::string line, entry, text, found;
    const auto close = [&] {
        const std::string head = text.substr(0, text.find(':'));
        if (text.find(':') == std::string::npos) return;
        std::istringstream names(head);
        bool mine = false;
        for (std::string name; std::getline(names, name, ',');) {
            const std::size_t start = name.find_first_not_of(' ');
            if (start == std::string::npos) continue;
            mine = mine || name.substr(start, name.find(' ', start) - start) == command;
        }
        if (mine) found += entry;
    };
    constexpr std::size_t kColumn = 23;
    while (std::getline(lines, line)) {
        if (line.rfind("  -", 0) == 0) {
            close();
            entry.clear();
            text.clear();
        } else if (line.rfind(std::string(kColumn, ' '), 0) != 0) {
            close();
            entry.clear();
            text.clear();
            continue;
        }
        if (line.rfind("  -", 0) != 0 && entry.empty()) continue;
        entry += line + "\n";
        if (line.size() > kColumn && text.empty()) text = line.substr(kColumn);
    }
    close();
    return found;
}

namespace {

// getopt ids of morvenix-cli's own long options without a short form.
enum : int {
    kType = 0x2000,
    kPort,
    kPulse,
    kMap,
    kYes,
    kNo,
    kAcceptChecksum,
    kNoVerify,
    kStrict,
    kUndrivenNC,
    kVectors,
    kUnknownSignature,
    kSecurityWithoutVerify,
    kRetry,
    kList,
    kSerial,
    kSerialFormat,
    kSerialFile,
    kLog,
    kFrom,
    kAs,
    kJson,
};

constexpr struct option kOwnOptions[] = {
    {"type", required_argument, nullptr, kType},
    {"port", required_argument, nullptr, kPort},
    {"pulse", required_argument, nullptr, kPulse},
    {"map", required_argument, nullptr, kMap},
    {"vectors", required_argument, nullptr, kVectors},
    {"output", required_argument, nullptr, 'o'},
    {"yes", no_argument, nullptr, kYes},
    {"no", no_argument, nullptr, kNo},
    {"accept-checksum", no_argument, nullptr, kAcceptChecksum},
    {"no-verify", no_argument, nullptr, kNoVerify},
    {"strict", no_argument, nullptr, kStrict},
    {"undriven-nc", no_argument, nullptr, kUndrivenNC},
    {"unknown-signature", no_argument, nullptr, kUnknownSignature},
    {"security-without-verify", no_argument, nullptr, kSecurityWithoutVerify},
    {"retry", required_argument, nullptr, kRetry},
    {"list", no_argument, nullptr, kList},
    {"serial", required_argument, nullptr, kSerial},
    {"serial-format", required_argument, nullptr, kSerialFormat},
    {"serial-file", required_argument, nullptr, kSerialFile},
    {"log", required_argument, nullptr, kLog},
    {"from", required_argument, nullptr, kFrom},
    {"as", required_argument, nullptr, kAs},
    {"json", no_argument, nullptr, kJson},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
};

std::vector<struct option> LongOptions() {
    std::vector<struct option> all(std::begin(kOwnOptions), std::end(kOwnOptions));
    // The start options come from the table the window program reads too; its terminator
    // ends this list.
    all.insert(all.end(), startup::kStartLongOptions,
               startup::kStartLongOptions + startup::kStartOptionCount + 1);
    return all;
}

std::string NameOf(const std::vector<struct option>& all, int id) {
    for (const struct option& o : all)
        if (o.name && o.val == id) return std::string("--") + o.name;
    return "-" + std::string(1, static_cast<char>(id));
}

bool ParseNumber(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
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

// The option getopt_long refused, as the user wrote it (without a value after "=").
std::string Offending(char** argv, int index) {
    const std::string arg = argv[index];
    return arg.substr(0, arg.find('='));
}

// A port as the messages name it: "2", "LPT2" or "lpt2", "/dev/parport1"; 0 for none. The
// kernel's device is the LPT its base stands at in the port table (the kernel's ports in
// order); a device the kernel does not list (the emulated board's run) is LPT N+1.
int PortOfName(const std::string& name) {
    int port = 0;
    if (ParseNumber(name.c_str(), 1, 3, &port)) return port;
    if (name.size() == 4 && strncasecmp(name.c_str(), "lpt", 3) == 0 &&
        ParseNumber(name.c_str() + 3, 1, 3, &port))
        return port;
    const std::string device = "/dev/parport";
    int number = 0;
    if (name.rfind(device, 0) != 0 || !ParseNumber(name.c_str() + device.size(), 0, 255, &number))
        return 0;
    KernelPort kernel[3];
    const int count = ReadKernelPorts(kernel);
    for (int k = 0; k < count && k < 3; ++k)
        if (kernel[k].device == name) return k + 1;
    return number <= 2 ? number + 1 : 0;
}

// "2", "1,2,3" or "all". One port is the run's own; several are one process each.
bool ParsePorts(const char* value, Options* options, std::string* error) {
    if (std::string_view(value) == "all") {
        options->allPorts = true;
        return true;
    }
    std::vector<int> ports;
    std::string text = value;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        const std::string one = text.substr(start, comma - start);
        const int port = PortOfName(one);
        if (!port) {
            *error = "--port " + text + ": give 1, 2 or 3 (LPT1..LPT3), a list such as 1,2,3, "
                     "all, or " + kAdapterNames + " (or a port's device, /dev/parport0)";
            return false;
        }
        if (std::find(ports.begin(), ports.end(), port) != ports.end()) {
            *error = "--port " + text + ": LPT" + std::to_string(port) + " is named twice";
            return false;
        }
        ports.push_back(port);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (ports.size() == 1)
        options->port = ports[0];
    else
        options->ports = ports;
    return true;
}

// "%d" in a file name of the run: the port's number, so that each port of a bench has its own.
void NamePortFiles(Options* options) {
    const std::string number = std::to_string(options->port ? options->port : 1);
    std::string none;
    std::string* out = options->command == "read" && !options->args.empty() ? &options->args[0]
                                                                             : &none;
    for (std::string* name : {&options->start.chipFile, &options->start.traceFile,
                              &options->start.vcdFile, out})
        for (std::size_t at; (at = name->find("%d")) != std::string::npos;)
            name->replace(at, 2, number);
}

// batch write FILE, batch verify FILE: the command is the write or verify, chip after chip.
bool TakeBatch(Options* options, std::string* error) {
    if (options->args.empty() || (options->args[0] != "write" && options->args[0] != "verify")) {
        *error = "batch: give write FILE or verify FILE";
        return false;
    }
    options->batch = true;
    options->command = options->args[0];
    options->args.erase(options->args.begin());
    if (!options->args.empty() && options->args[0] == "-") {
        *error = "batch: standard input carries the answers to \"insert chip N\"; give the map "
                 "as a file";
        return false;
    }
    return true;
}

bool TakeValue(int id, const char* value, Options* options, std::string* error) {
    switch (id) {
    case kType:
        options->typeName = value;
        options->type = startup::TypeOfName(value);
        if (!options->type) {
            *error = "--type " + std::string(value) +
                     ": unknown type (known: " + startup::TypeNames() + ")";
            return false;
        }
        return true;
    case kPort: {
        // An adapter stands at LPT1; a port number (or a list of them) is the parallel port's.
        AdapterChoice adapter;
        if (ParseAdapter(value, &adapter)) {
            options->start.adapter = value;
            return true;
        }
        if (!ParsePorts(value, options, error)) return false;
        options->start.adapter = "parport";
        return true;
    }
    case kSerial:
        return ParseSerialStart(value, &options->serial, error);
    case kSerialFormat:
        return ParseSerialFormat(value, &options->serial.format, error);
    case kSerialFile:
        options->serial.file = value;
        return true;
    case kLog:
        options->logFile = value;
        return true;
    case kPulse: {
        // Every width that is not offered, a number or not, is told with the widths that are,
        // once the parameter dialog has shown them.
        int pulse = -1;
        if (!ParseNumber(value, 1, 100000, &pulse)) pulse = -1;
        options->pulse = pulse;
        options->pulseText = value;
        return true;
    }
    case kRetry:
        if (ParseNumber(value, 0, 99, &options->retry)) return true;
        *error = "--retry " + std::string(value) + ": give the number of attempts after the " +
                 "first, 0 to 99";
        return false;
    case kMap:
        options->mapFile = value;
        return true;
    case kVectors:
        options->vectorsFile = value;
        return true;
    case 'o':
        options->output = value;
        return true;
    case kFrom:
    case kAs:
        if (!logic::FindPalType(value)) {
            *error = std::string(id == kFrom ? "--from " : "--as ") + value +
                     ": unknown PAL type (known: " + logic::PalTypeNames() + ")";
            return false;
        }
        (id == kFrom ? options->fromPal : options->asPal) = value;
        return true;
    }
    return false;
}

// The options of serial numbers, the log, a batch and several ports, together.
bool CheckBench(const Options& o, bool several, std::string* error) {
    const char* wrong = nullptr;
    if (o.serial.format != SerialFormat::Decimal && !o.serial.given) wrong = "--serial-format";
    if (!o.serial.file.empty() && !o.serial.given) wrong = "--serial-file";
    if (wrong) {
        *error = std::string(wrong) + " belongs to --serial START[:STEP]";
        return false;
    }
    if (o.command == "verify" && !o.serial.file.empty()) {
        *error = "--serial-file is for write: verify --serial START[:STEP] checks the numbers "
                 "it names and takes none from a file";
        return false;
    }
    if (o.serial.given && o.noVerify) {
        *error = "--serial and --no-verify exclude each other: a serial number is used only "
                 "by a chip that verified";
        return false;
    }
    if (!o.logFile.empty() && o.info->runner != Runner::Write && o.info->runner != Runner::Verify) {
        *error = "--log belongs to write, verify and batch, not to " + o.command;
        return false;
    }
    if (o.batch && o.noVerify) {
        *error = "batch write verifies every chip: --no-verify is not for it";
        return false;
    }
    for (const std::string& fault : o.start.faults)
        if (fault.find('@') != std::string::npos && !o.batch) {
            *error = "--fault " + fault + ": @K (the batch's K-th chip) is for batch";
            return false;
        }
    const bool batchChips = o.start.chipFile.find("%n") != std::string::npos;
    if (batchChips && !o.batch) {
        *error = "--chip " + o.start.chipFile + ": %n (the chip's number) is for batch";
        return false;
    }
    if (!several) return true;
    if (!o.info->touchesPort) {
        *error = "--port " + std::string(o.allPorts ? "all" : "with a list") + ": " + o.command +
                 " touches no port";
        return false;
    }
    if (o.json) {
        *error = "--json prints one object for one port: give one --port";
        return false;
    }
    if (o.serial.given && o.serial.file.empty()) {
        *error = "--serial on several ports needs --serial-file FILE, from which every port "
                 "draws its numbers: each would count from START alone";
        return false;
    }
    if (!o.args.empty() && o.args[0] == "-" && (o.info->readsFile || o.info->namesFile)) {
        *error = "-: with several ports standard input and output cannot be one port's; give a "
                 "file";
        return false;
    }
    for (const std::string* name : {&o.start.chipFile, &o.start.traceFile, &o.start.vcdFile})
        if (!name->empty() && name->find("%d") == std::string::npos) {
            *error = *name + ": with several ports each needs its own file; put %d (the "
                     "port's number) in the name";
            return false;
        }
    if (o.info->runner == Runner::Read && !o.args.empty() &&
        o.args[0].find("%d") == std::string::npos) {
        *error = "read " + o.args[0] + " with several ports: put %d (the port's number) in the "
                 "name, so that each port saves its own";
        return false;
    }
    return true;
}

bool CheckCommand(Options* options, bool yes, bool no, bool quiet, bool verbose,
                  std::string* error) {
    if (yes && no) {
        *error = "--yes and --no exclude each other";
        return false;
    }
    if (quiet && verbose) {
        *error = "--quiet and --verbose exclude each other";
        return false;
    }
    options->answer = yes ? Answer::Yes : no ? Answer::No : Answer::Ask;
    if (options->command == "batch" && !TakeBatch(options, error)) return false;
    // In a batch the Enter for each chip is the go-ahead to write it.
    if (options->batch && options->answer == Answer::Ask) options->answer = Answer::Yes;
    const bool several = options->allPorts || !options->ports.empty();
    if (!several) NamePortFiles(options);
    options->verbosity = quiet     ? Verbosity::Quiet
                         : verbose ? Verbosity::Verbose
                                   : Verbosity::Normal;
    const CommandInfo* info = FindCommand(options->command);
    const bool namesFile = info && info->namesFile;
    for (const std::string& file :
         {namesFile && !options->args.empty() ? options->args[0] : "", options->mapFile})
        if (!file.empty() && file != "-") options->start.commandFiles.push_back(file);
    if (!startup::CheckStartOptions(options->start, error)) return false;
    if (options->command.empty()) {
        *error = "no command given";
        return false;
    }
    if (!info) {
        *error = UnknownCommand(options->command);
        return false;
    }
    options->info = info;
    const int count = static_cast<int>(options->args.size());
    if (count < info->minArgs) {
        *error = options->command + ": missing " + info->args;
        return false;
    }
    if (info->maxArgs >= 0 && count > info->maxArgs) {
        *error = options->command + ": too many arguments";
        return false;
    }
    const struct {
        bool given;
        const char* option;
        const char* command;
    } only[] = {{!options->mapFile.empty(), "--map", "test"},
                {!options->vectorsFile.empty(), "--vectors", "test"},
                {!options->output.empty() && options->command != "convert", "--output", "build"},
                {options->strict, "--strict", "check"},
                {options->undrivenNC, "--undriven-nc", "build"},
                {options->noVerify, "--no-verify", "write"},
                {options->retry > 0, "--retry", "write"},
                {options->listStates, "--list", "board-test"},
                {options->securityWithoutVerify, "--security-without-verify", "write"},
                {options->serial.given && options->command != "verify", "--serial", "write"}};
    if (options->json && (!TakesJson(*info) || options->batch)) {
        *error = "--json belongs to detect, read-pes, report, blank-check, verify and list, "
                 "not to " + options->command;
        return false;
    }
    for (const auto& o : only)
        if (o.given && options->command != o.command) {
            *error =
                std::string(o.option) + " belongs to " + o.command + ", not to " + options->command;
            return false;
        }
    if (!CheckBench(*options, several, error)) return false;
    const std::string& c = options->command;
    if (!options->fromPal.empty() && c != "convert" && c != "show" && c != "diff") {
        *error = "--from belongs to convert, show and diff, not to " + c;
        return false;
    }
    if (!options->asPal.empty() && c != "write" && c != "verify") {
        *error = "--as belongs to write, verify and batch, not to " + c;
        return false;
    }
    if (options->command == "convert" && options->fromPal.empty()) {
        *error = "convert needs --from PALTYPE (" + logic::PalTypeNames() + ")";
        return false;
    }
    if (options->securityWithoutVerify && !options->noVerify) {
        *error = "--security-without-verify belongs to --no-verify: without it the security "
                 "fuse waits for \"Verify ok.\"";
        return false;
    }
    if (options->retry > 0 && options->noVerify) {
        *error = "--retry and --no-verify exclude each other: a write is tried again only "
                 "after a verify that failed";
        return false;
    }
    if (options->pulse && info->mode < 0) {
        std::string takers; // the commands whose operation has a parameter dialog
        for (const CommandInfo& c : kCommands)
            if (c.mode >= 0) takers += std::string(takers.empty() ? "" : ", ") + c.name;
        *error = "--pulse belongs to " + takers + ", not to " + options->command;
        return false;
    }
    if (!options->mapFile.empty() && !options->vectorsFile.empty()) {
        *error = "--map and --vectors exclude each other";
        return false;
    }
    if (!options->type && info->needsType) {
        *error = options->command + " needs --type NAME (" + startup::TypeNames() + ")";
        return false;
    }
    if (info->runner == Runner::WritePES && !CheckSignatureBytes(*options, error)) return false;
    return true;
}

} // namespace

bool ParseCommandLine(int argc, char** argv, Options* options, std::string* error) {
    const std::vector<struct option> all = LongOptions();
    bool yes = false, no = false, quiet = false, verbose = false;
    std::map<int, std::string> given; // a value option given twice must agree with itself
    opterr = 0;                       // the messages below say more than getopt's own
    optind = 0;                       // a full restart of glibc's scan
    for (;;) {
        const int id = getopt_long(argc, argv, ":hqvVo:", all.data(), nullptr);
        if (id == -1) break;
        if (id == '?') {
            // optopt holds an unknown short option's letter, or the id of a long option that
            // was given a value it does not take; an unknown long option leaves it 0.
            const std::string arg = optopt > 0 && optopt < 0x100
                                        ? "-" + std::string(1, static_cast<char>(optopt))
                                        : Offending(argv, optind - 1);
            const bool known = std::any_of(all.begin(), all.end(), [&](const struct option& o) {
                return o.name && arg == std::string("--") + o.name;
            });
            *error = known ? arg + " takes no value" : "unknown option " + arg;
            if (!known && arg.rfind("--", 0) == 0) {
                std::vector<std::string> names;
                for (const struct option& o : all)
                    if (o.name) names.push_back(std::string("--") + o.name);
                *error += DidYouMean(arg, names);
            }
            return false;
        }
        if (id == ':') {
            *error = Offending(argv, optind - 1) + " needs a value";
            return false;
        }
        if (optarg) {
            const std::string name = NameOf(all, id);
            if (!*optarg) {
                *error = name + " needs a value; an empty one is refused";
                return false;
            }
            // --fault adds one fault each time it is given.
            const auto [it, added] = given.emplace(id, optarg);
            if (!added && it->second != optarg && id != startup::kStartFault) {
                *error = name + " given twice (" + it->second + " and " + optarg + ")";
                return false;
            }
        }
        switch (startup::ApplyStartOption(id, optarg, &options->start, error)) {
        case startup::OptionResult::Taken:
            continue;
        case startup::OptionResult::Error:
            return false;
        case startup::OptionResult::NotMine:
            break;
        }
        switch (id) {
        case 'h':
            options->help = true;
            break;
        case 'V':
            options->version = true;
            break;
        case 'q':
            quiet = true;
            break;
        case 'v':
            verbose = true;
            break;
        case kYes:
            yes = true;
            break;
        case kNo:
            no = true;
            break;
        case kAcceptChecksum:
            options->acceptChecksum = true;
            break;
        case kNoVerify:
            options->noVerify = true;
            break;
        case kUndrivenNC:
            options->undrivenNC = true;
            break;
        case kStrict:
            options->strict = true;
            break;
        case kList:
            options->listStates = true;
            break;
        case kJson:
            options->json = true;
            break;
        case kUnknownSignature:
            options->unknownSignature = true;
            break;
        case kSecurityWithoutVerify:
            options->securityWithoutVerify = true;
            break;
        default:
            if (!TakeValue(id, optarg, options, error)) return false;
        }
    }
    for (int i = optind; i < argc; ++i) {
        if (options->command.empty())
            options->command = argv[i];
        else
            options->args.push_back(argv[i]);
    }
    if (options->help || options->version) return true;
    return CheckCommand(options, yes, no, quiet, verbose, error);
}

} // namespace cli
