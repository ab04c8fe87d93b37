// A file whose name ends in .pld (in any case) is a source and is assembled; any other is a
// JEDEC file, cut out of its bytes by Load JEDEC's framing rule and read by the system's
// reader. A source's fault is printed as `check` prints a JEDEC one: file, line, column, the
// line and a caret under the fault. build writes its file whole or not at all.
#include "app/cli/asm_command.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cli/jedec_messages.h"
#include "app/cli/logic_command.h"
#include "app/cli/pin_names.h"
#include "app/common/map_report.h"
#include "app/cli/terminal.h"
#include "asm/assemble.h"
#include "asm/jedec_output.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "jedec/map_reader.h"
#include "logic/compare.h"
#include "logic/jedec_text.h"
#include "logic/model.h"
#include "platform/read_file.h"
#include "platform/replace_file.h"

namespace cli {

using fusereport::DifferenceReport;
using fusereport::DifferingFuses;
using fusereport::SameFuseLayout;

namespace {

// A line of the source is shown at most this far on each side of the fault.
constexpr std::size_t kShownAround = 100;

bool IsSourceName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pld";
}

std::string Shown(const std::string& name) {
    return name == "-" ? "standard input" : name;
}

bool ReadNamed(const std::string& name, std::size_t most, std::string* bytes) {
    std::string reason;
    if (name == "-" ? ReadUpTo(STDIN_FILENO, most, bytes, &reason)
                    : ReadRegularFile(name, most, bytes, &reason))
        return true;
    const std::string problem = name == "-" ? "" : NotARegularFile(name);
    if (IsSourceName(name) && !problem.empty() && problem != "no such file")
        Note(name + " " + (problem.rfind("is ", 0) == 0 ? problem : "is " + problem) +
             ", not an equation source: name a regular .pld file");
    else
        Note(problem.empty() ? Shown(name) + ": cannot be read (" + reason + ")"
                             : RefuseNonRegularFile(name));
    return false;
}

// build's OUT: never the source itself, and an existing file only when the person says so,
// as read asks before it replaces a file. 0 to go on, else the exit status.
int MayWriteOut(const Options& o, const std::string& source, const std::string& out) {
    if (out == "-") return 0;
    std::error_code ec;
    if (source != "-" && std::filesystem::equivalent(source, out, ec)) {
        Note("build: " + out + " is the source itself: give another -o OUT.jed");
        return 2;
    }
    if (!std::filesystem::exists(out, ec)) return 0;
    if (std::filesystem::is_directory(out, ec)) {
        Note("build: " + out + " is a directory: give -o OUT.jed");
        return 2;
    }
    if (Ask(o.answer, out + " already exists. Do you want to replace it?", "yn") == Reply::Yes)
        return 0;
    Note(out + " is kept as it was: nothing was written");
    return 1;
}

void ReportSourceError(const std::string& name, const std::string& text,
                       const assembler::SourceError& error) {
    int line = 0, column = 0;
    assembler::LineAndColumnOf(text, error.position, &line, &column);
    std::size_t start = error.position - static_cast<std::size_t>(column - 1);
    if (error.position - start > kShownAround) start = error.position - kShownAround;
    std::size_t end = error.position;
    while (end < text.size() && end < error.position + kShownAround && text[end] != '\r' &&
           text[end] != '\n')
        ++end;
    std::string caret;
    for (std::size_t i = start; i < error.position && i < text.size(); ++i)
        caret += text[i] == '\t' ? '\t' : ' ';
    std::fprintf(stderr, "%s:%d:%d: %s\n  %s\n  %s^\n", Shown(name).c_str(), line, column,
                 error.message.c_str(), text.substr(start, end - start).c_str(), caret.c_str());
}

PinNames SourcePins(const assembler::Assembly& a) {
    return PinNamesOfSource(a.source.pinNames, a.source.declaredLow);
}

// A source assembled for `type` (0: its own device), its text kept in `source` when given; 0
// when done, else the exit status.
int AssembleFile(const std::string& name, int type, assembler::Assembly* out,
                 std::string* source = nullptr) {
    std::string kept;
    std::string& text = source ? *source : kept;
    if (!ReadNamed(name, kSourceLimit + 1, &text)) return 1;
    assembler::SourceError error;
    if (text.size() > kSourceLimit) {
        error.position = kSourceLimit;
        error.message = "the source goes on past " + std::to_string(kSourceLimit) +
                        " bytes, the most an equation source may have";
        ReportSourceError(name, text, error);
        return 2;
    }
    if (assembler::Assemble(text, type, out, &error)) return 0;
    ReportSourceError(name, text, error);
    return 2;
}

// The JEDEC text of a map file, or of a source assembled; 0 when done, else the exit status.
int MapText(const std::string& name, int type, std::string* text) {
    if (IsSourceName(name)) {
        assembler::Assembly assembly;
        if (const int status = AssembleFile(name, type, &assembly)) return status;
        *text = WithPinNotes(assembler::JedecText(assembly.type, assembly.fuses),
                             SourcePins(assembly));
        return 0;
    }
    // Read as Load JEDEC reads: its buffer and one byte more, to tell a text that runs past.
    std::string bytes;
    if (!ReadNamed(name, static_cast<std::size_t>(kGalBufferSize) + 1, &bytes)) return 1;
    *text = std::string(JEDECTextOfFile(bytes));
    MapReport report;
    ReadMapText(text->c_str(), type, &report);
    if (bytes.size() > static_cast<std::size_t>(kGalBufferSize)) report.refusal = kMapRunsPast;
    if (report.refusal == kMapAccepted) return 0;
    const std::string sentence = RefusalSentence(Shown(name), report);
    if (sentence.empty())
        std::fputs(ErrorPlace(Shown(name), *text, report.position).c_str(), stderr);
    else
        Note(sentence);
    return 1;
}

struct Map {
    std::string name;
    int type = UNKNOWN;
    std::vector<char> fuses;
};

int LoadMap(const std::string& name, int type, Map* map) {
    map->name = Shown(name);
    if (IsSourceName(name)) {
        assembler::Assembly assembly;
        if (const int status = AssembleFile(name, type, &assembly)) return status;
        map->type = assembly.type;
        map->fuses = std::move(assembly.fuses);
        return 0;
    }
    std::string text, error;
    if (const int status = MapText(name, type, &text)) return status;
    logic::JedecFields fields;
    std::vector<std::string> warnings;
    if (!logic::ReadFields(text, &fields, &error) ||
        !logic::ReadFuseMap(text, &map->fuses, &error, &warnings)) {
        Note(map->name + ": " + error);
        return 1;
    }
    for (const std::string& w : warnings)
        Note(map->name + ": warning: " + w);
    map->type = type ? type : TypeOfFuseCount(fields.fuseCount);
    if (map->type == UNKNOWN) {
        Note(map->name + ": " +
             (fields.fuseCount ? "QF" + std::to_string(fields.fuseCount) +
                                     " is the fuse count of no supported type"
                               : std::string("the map gives no fuse count (QF)")) +
             "; give the type with --type");
        return 2;
    }
    return 0;
}

// build's map with the pins named NC that it drives left undriven when the person says so
// (--undriven-nc, or Yes to the question, which is put only when the source can be built so);
// 0 to go on, else the exit status. Where nobody can answer (no option, no terminal: a
// script), the map is written as it is, with the warnings.
int LeaveNCUndriven(const Options& o, const std::string& name, const std::string& source,
                    assembler::Assembly* assembly) {
    const std::vector<std::string> driven =
        DrivenUnusedPins(assembly->type, assembly->fuses.data(), SourcePins(*assembly));
    if (driven.empty()) return 0;
    assembler::Assembly undriven;
    assembler::SourceError error;
    const bool possible = assembler::Assemble(source, o.type, &undriven, &error, true);
    if (o.undrivenNC && !possible) {
        ReportSourceError(name, source, error);
        return 2;
    }
    if (!o.undrivenNC) {
        for (const std::string& warning : driven)
            Note("build: warning: " + warning);
        if (!possible) {
            Note("build: the NC pins cannot be left undriven: " + error.message);
            return 0;
        }
        if (!CanAsk(o.answer)) {
            Note("build: give --undriven-nc to leave them undriven");
            return 0;
        }
        const Reply reply = Ask(o.answer, "Leave the NC pins undriven?", "yn",
                                "--undriven-nc, --yes or --no");
        if (reply == Reply::No) return 0;
        if (reply != Reply::Yes) {
            Note("build: nothing was written");
            return 1;
        }
    }
    *assembly = std::move(undriven);
    const std::vector<std::string> still =
        DrivenUnusedPins(assembly->type, assembly->fuses.data(), SourcePins(*assembly));
    for (const std::string& warning : still)
        Note("build: warning: " + warning);
    if (still.empty()) Say("build: the NC pins are left undriven");
    return 0;
}

int Build(const Options& o) {
    const std::string& source = o.args[0];
    assembler::Assembly assembly;
    std::string text;
    if (const int status = AssembleFile(source, o.type, &assembly, &text)) return status;
    std::string out = o.output;
    if (out.empty()) {
        if (source == "-") {
            Note("build -: give the output file with -o OUT.jed (or -o - for standard output)");
            return 2;
        }
        out = (IsSourceName(source) ? source.substr(0, source.size() - 4) : source) + ".jed";
    }
    if (const int status = MayWriteOut(o, source, out)) return status;
    if (const int status = LeaveNCUndriven(o, source, text, &assembly)) return status;
    const std::string file = assembler::JedecFile(
        WithPinNotes(assembler::JedecText(assembly.type, assembly.fuses), SourcePins(assembly)));
    std::string reason;
    if (out == "-") {
        std::fwrite(file.data(), 1, file.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            Note("cannot write to standard output");
            return 1;
        }
    } else if (!ReplaceFile(out, file, &reason)) {
        Note(out + " was not written: " + reason);
        return 1;
    }
    std::string mode;
    if (Is16V8Family(assembly.type)) {
        mode = std::string(" in ") + logic::ModeName(assembly.mode) + " mode";
        if (!assembly.modeReason.empty()) mode += ", because " + assembly.modeReason;
    }
    Say("build: " + Shown(source) + " -> " + (out == "-" ? "standard output" : out) + " (" +
        galinfo[assembly.type].name + mode + ")");
    return 0;
}

int Diff(const Options& o) {
    Map a, b;
    for (auto [name, map] : {std::pair{o.args[0], &a}, std::pair{o.args[1], &b}})
        if (const int status = LoadMap(name, o.type, map)) return status;
    if (!SameFuseLayout(a.type, b.type)) {
        std::printf("%s is a %s map and %s a %s map: they are for different devices\n",
                    a.name.c_str(), galinfo[a.type].name, b.name.c_str(), galinfo[b.type].name);
        return 1;
    }
    logic::Model ma, mb;
    logic::BuildModel(a.type, a.fuses.data(), &ma);
    logic::BuildModel(b.type, b.fuses.data(), &mb);
    const std::vector<logic::LogicDifference> differences =
        logic::CompareLogic(ma, mb, a.name, b.name);
    for (const logic::LogicDifference& d : differences) {
        if (d.pin) std::printf("pin %d: ", d.pin);
        std::printf("%s\n", d.text.c_str());
    }
    if (o.verbosity != Verbosity::Quiet) {
        const std::vector<int16_t> differing =
            DifferingFuses(a.type, a.fuses.data(), b.fuses.data());
        const std::vector<std::string> fuses =
            DifferenceReport(a.type, differing.data(), static_cast<int>(differing.size()),
                             a.fuses.data(), b.fuses.data(), 32, a.name, b.name);
        if (fuses.size() == 1) {
            std::printf("the fuse maps are the same\n");
        } else {
            std::printf("fuses that differ (%s vs %s):\n", a.name.c_str(), b.name.c_str());
            for (const std::string& line : fuses)
                std::printf("%s\n", line.c_str());
        }
        std::printf("%s\n", differences.empty() ? "same logic" : "different logic");
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Note("cannot write to standard output");
        return 1;
    }
    return differences.empty() ? 0 : 1;
}

// show and test of a source: the assembled map's text takes the place of the file's.
int ShowOrTest(const Options& o) {
    std::string map;
    if (const int status = MapText(o.args[0], o.type, &map)) return status;
    if (o.vectorsFile.empty()) {
        Options named = o;
        if (named.args[0] == "-") named.args[0] = "standard input";
        return RunLogicCommand(named, map, nullptr);
    }
    std::string vectors;
    if (const int status = MapText(o.vectorsFile, o.type, &vectors)) return status;
    Options swapped = o;
    swapped.args[0] = o.vectorsFile;
    swapped.mapFile = o.args[0];
    return RunLogicCommand(swapped, vectors, &map);
}

} // namespace

bool IsAsmCommand(const Options& o) {
    if (o.info->runner == Runner::Build || o.info->runner == Runner::Diff) return true;
    if (o.info->runner != Runner::Logic) return false;
    return IsSourceName(o.args[0]) || !o.vectorsFile.empty();
}

int RunAsmCommand(const Options& o) {
    SetVerbosity(o.verbosity);
    switch (o.info->runner) {
    case Runner::Build:
        return Build(o);
    case Runner::Diff:
        return Diff(o);
    default:
        return ShowOrTest(o);
    }
}

} // namespace cli
