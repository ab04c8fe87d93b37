// A dump is read as real dumps are written (STX or none, a free-text header before the first
// '*', fields with a leading '*', QP000020) by the system's one reader of maps, for no GAL
// type; its fuse count is then judged against the PAL type's. The GAL map goes out through the
// one JEDEC writer, is read back by the reader, and only that map read back is held against
// the dump and written, so what is proved is what the file holds.
#include "app/cli/convert_command.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "app/cli/jedec_messages.h"
#include "app/common/map_report.h"
#include "app/cli/terminal.h"
#include "asm/jedec_output.h"
#include "device/device.h"
#include "jedec/jedec_fields.h"
#include "jedec/map_reader.h"
#include "logic/equations.h"
#include "logic/jedec_text.h"
#include "logic/model.h"
#include "logic/pal_convert.h"
#include "platform/read_file.h"
#include "platform/replace_file.h"

namespace cli {

namespace {

// Far more than any dump or map.
constexpr std::size_t kFileLimit = 1 << 20;

// Changes only what messages show; opening and testing a file still use the raw name.
std::string Shown(const std::string& name) {
    return name == "-" ? "standard input" : name;
}

// Reads at most kFileLimit bytes. When a read fails, RefuseNonRegularFile has the first word on
// the name (missing, a directory); only when it returns an empty string is the system's own reason
// told.
bool ReadNamed(const std::string& name, std::string* bytes, std::string* error) {
    std::string reason;
    if (name == "-" ? ReadUpTo(STDIN_FILENO, kFileLimit, bytes, &reason)
                    : ReadRegularFile(name, kFileLimit, bytes, &reason))
        return true;
    *error = RefuseNonRegularFile(name).empty() ? Shown(name) + ": cannot be read (" + reason + ")"
                                                : RefuseNonRegularFile(name);
    return false;
}

// `type` is null until ReadDump sets it, and ConvertDump dereferences it, so a Dump can be
// converted only after ReadDump returned true. `fuses` is indexed by the PAL's own fuse numbers.
struct Dump {
    std::string name;
    const logic::PalType* type = nullptr;
    std::vector<char> fuses;
};

// Reads a PAL dump; false with the sentence in `error`.
bool ReadDump(const std::string& file, const std::string& palName, Dump* dump,
              std::string* error) {
    dump->name = Shown(file);
    // The result is dereferenced at once, so `palName` must already be a name that FindPalType
    // knows.
    dump->type = logic::FindPalType(palName);
    // Such a type is turned away before the input is opened, since nothing in the dump could
    // change the answer.
    if (dump->type->refusal) {
        *error = dump->name + ": no GAL can replace a " + dump->type->name + ": " +
                 dump->type->refusal;
        return false;
    }
    std::string bytes;
    if (!ReadNamed(file, &bytes, error)) return false;
    const std::string text(JEDECTextOfFile(bytes));
    logic::JedecFields fields;
    std::string why;
    std::vector<std::string> warnings;
    // No type is passed here, unlike the calls that read GAL maps, so the fuse count is left to
    // PalFuseCountFits below. The second reader runs only after the first succeeded, so `why`
    // holds the first failure.
    if (!logic::ReadFields(text, &fields, &why) ||
        !logic::ReadFuseMap(text, &dump->fuses, &why, &warnings)) {
        *error = dump->name + ": " + why;
        return false;
    }
    for (const std::string& w : warnings)
        Note(dump->name + ": warning: " + w);
    // A dump without a QP field has pinCount 0 and passes. A stated count must match: QP24 with a
    // 20-pin type stops here, before the fuse count is judged, so the message can point at --from.
    if (fields.pinCount && fields.pinCount != dump->type->pins) {
        *error = dump->name + ": the dump is of a " + std::to_string(fields.pinCount) +
                 "-pin device (QP), a " + dump->type->name + " has " +
                 std::to_string(dump->type->pins) + " pins: check --from";
        return false;
    }
    // The end of the fuse data goes in beside the declared count, because a dump without QF has
    // fuseCount 0.
    if (!logic::PalFuseCountFits(*dump->type, fields.fuseCount, logic::PalFuseDataEnd(text), &why)) {
        *error = dump->name + ": " + why;
        return false;
    }
    return true;
}

// An explicit --type wins; otherwise the order of PalTargets is the order of preference. The
// GAL16V8 fallback keeps front() from being called on an empty vector, which is undefined.
// ConvertPal can still refuse the target.
int TargetOf(const Options& o, const logic::PalType& type) {
    if (o.type) return o.type;
    const std::vector<int> targets = logic::PalTargets(type);
    return targets.empty() ? GAL16V8 : targets.front();
}

// A difference with pin 0 gets no prefix, while pin 19 puts "pin 19: " before its text. An empty
// list gives an empty string, so Diff can print the result without a test.
std::string DifferenceLines(const std::vector<logic::LogicDifference>& differences) {
    std::string text;
    for (const logic::LogicDifference& d : differences)
        text += (d.pin ? "pin " + std::to_string(d.pin) + ": " : "") + d.text + "\n";
    return text;
}

// Filled by ConvertDump. `fuses` is the map read back from the written text, not the conversion's
// own array, so a model built from it shows what the file says.
struct Converted {
    int type = 0;
    std::string how, file; // the .jed file's bytes
    std::vector<char> fuses;
};

// The dump converted for `target`, written, read back and proved; false with the sentence.
bool ConvertDump(const Dump& dump, int target, Converted* out, std::string* error) {
    logic::PalConversion c;
    std::string why;
    if (!logic::ConvertPal(*dump.type, dump.fuses.data(), target, &c, &why)) {
        *error = dump.name + ": " + why + "; nothing written";
        return false;
    }
    // From here on c.type is used and not `target`, so that writing, reading back and comparing
    // agree on one fuse layout.
    const std::string text = assembler::JedecText(c.type, c.fuses);
    std::vector<std::string> warnings;
    // The warnings of this reading are not printed; only a failed reading or a difference in logic
    // stops the conversion.
    if (!logic::ReadFuseMap(text, &out->fuses, &why, &warnings, c.type)) {
        *error = dump.name + ": the GAL map written is not read back (" + why + "); nothing written";
        return false;
    }
    // The dump's own fuses stand against the map read back, so a mistake in the conversion or in
    // the writer shows as a difference. Comparing c.fuses instead would leave the written text
    // unproved.
    const std::vector<logic::LogicDifference> differences = logic::ComparePalWithMap(
        *dump.type, dump.fuses.data(), c.type, out->fuses.data(), dump.name, "the GAL map");
    if (!differences.empty()) {
        *error = DifferenceLines(differences) + dump.name + ": the " + galinfo[c.type].name +
                 " map does not do what the " + dump.type->name + " does; nothing written";
        return false;
    }
    // These are set only after the proof, but out->fuses was filled before it, so nothing in `out`
    // is to be used after a false return. JedecFile gets the very text that was read back.
    out->type = c.type;
    out->how = c.how;
    out->file = assembler::JedecFile(text);
    return true;
}

// States what ConvertDump proved, so it may be told only after that returned true.
std::string Proof(const logic::PalType& type) {
    return std::string("same logic as the ") + type.name + ": " +
           std::to_string(logic::PalOutputCount(type)) + " outputs";
}

// FILE's name with the GAL's: dump.jed -> dump-gal16v8.jed.
std::string DefaultOutput(const std::string& file, int type) {
    std::string stem = file;
    // A name that is just ".jed" is left whole, or the stem would be empty. Case is ignored:
    // DUMP.JED gives DUMP-gal16v8.jed, while dump.bin keeps its ending and gives
    // dump.bin-gal16v8.jed.
    if (stem.size() > 4) {
        std::string ext = stem.substr(stem.size() - 4);
        for (char& ch : ext)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (ext == ".jed") stem.resize(stem.size() - 4);
    }
    std::string gal = galinfo[type].name;
    for (char& ch : gal)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return stem + "-" + gal + ".jed";
}

int Convert(const Options& o) {
    const std::string& file = o.args[0];
    // Standard input has no name for DefaultOutput to build on. Status 2 sets this wrong usage
    // apart from the 1 of a refused or failed conversion.
    if (file == "-" && o.output.empty()) {
        Note("convert -: give the output file with -o OUT.jed (or -o - for standard output)");
        return 2;
    }
    Dump dump;
    std::string error;
    Converted c;
    // The order matters: dump.type is null until ReadDump succeeds, and the second call
    // dereferences it.
    if (!ReadDump(file, o.fromPal, &dump, &error) ||
        !ConvertDump(dump, TargetOf(o, *dump.type), &c, &error)) {
        Note(error);
        return 1;
    }
    const std::string out = o.output.empty() ? DefaultOutput(file, c.type) : o.output;
    std::string reason;
    if (out == "-") {
        std::fwrite(c.file.data(), 1, c.file.size(), stdout);
        // stdout is buffered, so a full disk may show only at the flush; without this test a cut
        // map could end with status 0.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            Note("cannot write to standard output");
            return 1;
        }
    } else if (!ReplaceFile(out, c.file, &reason)) {
        Note(out + " was not written: " + reason);
        return 1;
    }
    Say("convert: " + dump.name + " (" + dump.type->name + ") -> " +
        (out == "-" ? "standard output" : out) + " (" + c.how + ")");
    Say(Proof(*dump.type));
    return 0;
}

// The equations come from the proved GAL map, so a dump that cannot be converted is refused, not
// shown.
int Show(const Options& o) {
    Dump dump;
    std::string error;
    Converted c;
    if (!ReadDump(o.args[0], o.fromPal, &dump, &error) ||
        !ConvertDump(dump, TargetOf(o, *dump.type), &c, &error)) {
        Note(error);
        return 1;
    }
    logic::Model model;
    logic::BuildModel(c.type, c.fuses.data(), &model);
    const std::string title =
        std::string(dump.type->name) + ", as the " + galinfo[c.type].name + " that replaces it";
    std::fputs(logic::EquationsText(model, title.c_str()).c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Note("cannot write to standard output");
        return 1;
    }
    return 0;
}

// A side of diff: the dump when its fuse count is the PAL's and no GAL's, else a GAL map.
struct Side {
    // When true, `pal` is complete and `type` and `fuses` below stay unset; when false, those two
    // hold a GAL map and only the name in `pal` is set.
    bool dump = false;
    Dump pal;
    int type = 0;
    std::vector<char> fuses;
};

bool ReadSide(const Options& o, const std::string& file, Side* side, std::string* error) {
    std::string bytes;
    if (!ReadNamed(file, &bytes, error)) return false;
    const std::string text(JEDECTextOfFile(bytes));
    logic::JedecFields fields;
    std::string why;
    if (!logic::ReadFields(text, &fields, &why)) {
        *error = Shown(file) + ": " + why;
        return false;
    }
    const logic::PalType& pal = *logic::FindPalType(o.fromPal);
    const int count = fields.fuseCount ? fields.fuseCount : logic::PalFuseDataEnd(text);
    // A count shared by the PAL and a GAL is taken as a GAL map, which Diff then compares model
    // against model.
    if (count == pal.fuses && !TypeOfFuseCount(count)) {
        side->dump = true;
        return ReadDump(file, o.fromPal, &side->pal, error);
    }
    side->pal.name = Shown(file);
    // Only a stated QF can give the type here; the end of the data is not used, so a GAL map
    // without QF needs --type.
    side->type = o.type ? o.type : TypeOfFuseCount(fields.fuseCount);
    if (!side->type) {
        *error = Shown(file) + ": " + (fields.fuseCount ? "QF" + std::to_string(fields.fuseCount) +
                                                              " is the fuse count of no GAL and "
                                                              "not the " + pal.name + "'s"
                                                        : std::string("the map gives no fuse "
                                                                      "count (QF)")) +
                 "; give the GAL type with --type";
        return false;
    }
    std::vector<std::string> warnings;
    if (!logic::ReadFuseMap(text, &side->fuses, &why, &warnings, side->type)) {
        *error = Shown(file) + ": " + why;
        return false;
    }
    for (const std::string& w : warnings)
        Note(Shown(file) + ": warning: " + w);
    return true;
}

int Diff(const Options& o) {
    Side a, b;
    std::string error;
    // The pairs carry pointers, so the results land in a and b. The first side that fails ends the
    // command.
    for (auto [file, side] : {std::pair{o.args[0], &a}, std::pair{o.args[1], &b}})
        if (!ReadSide(o, file, side, &error)) {
            Note(error);
            return 1;
        }
    std::vector<logic::LogicDifference> differences;
    if (a.dump && b.dump) {
        differences = logic::CompareOutputs(logic::PalOutputs(*a.pal.type, a.pal.fuses.data()),
                                            logic::PalOutputs(*b.pal.type, b.pal.fuses.data()),
                                            a.pal.name, b.pal.name);
    } else if (a.dump || b.dump) {
        // ComparePalWithMap takes the PAL first, so the sides swap when the dump is the second
        // argument; each name travels with its side.
        const Side& pal = a.dump ? a : b;
        const Side& gal = a.dump ? b : a;
        differences = logic::ComparePalWithMap(*pal.pal.type, pal.pal.fuses.data(), gal.type,
                                               gal.fuses.data(), pal.pal.name, gal.pal.name);
    } else if (fusereport::SameFuseLayout(a.type, b.type)) {
        // Two GAL maps (a PAL22V10's dump is a GAL22V10 map without its UES).
        logic::Model ma, mb;
        logic::BuildModel(a.type, a.fuses.data(), &ma);
        logic::BuildModel(b.type, b.fuses.data(), &mb);
        differences = logic::CompareLogic(ma, mb, a.pal.name, b.pal.name);
    } else {
        Note("diff --from " + o.fromPal + ": neither " + a.pal.name + " nor " + b.pal.name +
             " is a dump of the " + std::to_string(logic::FindPalType(o.fromPal)->fuses) +
             " fuses of a " + logic::FindPalType(o.fromPal)->name);
        return 1;
    }
    // Quiet drops only the closing verdict, not the differences.
    std::fputs(DifferenceLines(differences).c_str(), stdout);
    if (o.verbosity != Verbosity::Quiet)
        std::printf("%s\n", differences.empty() ? "same logic" : "different logic");
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Note("cannot write to standard output");
        return 1;
    }
    return differences.empty() ? 0 : 1;
}

} // namespace

// `write --as` and `verify --as` keep their PAL type in asPal, so they do not count here and go
// through ConvertedMapFile.
bool IsConvertCommand(const Options& o) {
    return o.command == "convert" || !o.fromPal.empty();
}

int RunConvertCommand(const Options& o) {
    SetVerbosity(o.verbosity);
    if (o.command == "show") return Show(o);
    if (o.command == "diff") return Diff(o);
    return Convert(o);
}

bool ConvertedMapFile(const Options& o, const std::string& arg, std::string* path,
                      std::string* error) {
    Dump dump;
    Converted c;
    // o.type is passed as it stands, without the choice TargetOf would make.
    if (!ReadDump(arg, o.asPal, &dump, error) || !ConvertDump(dump, o.type, &c, error))
        return false;
    // The file lives in memory and has no name on disk, so the descriptor must stay open: closing
    // it would lose the map. The path works only inside this process, and opening it starts at
    // offset 0 although the write left this descriptor at the end.
    const int fd = memfd_create("converted map", MFD_CLOEXEC);
    // A short write counts as a failure, since a cut map must not be loaded.
    if (fd < 0 || write(fd, c.file.data(), c.file.size()) != static_cast<ssize_t>(c.file.size())) {
        *error = "cannot keep the converted map in memory";
        return false;
    }
    Say("convert: " + dump.name + " (" + dump.type->name + ") -> " + c.how + ", in memory; " +
        Proof(*dump.type));
    *path = "/proc/self/fd/" + std::to_string(fd); // open for the whole run
    return true;
}

} // namespace cli
