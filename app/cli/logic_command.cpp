// `show` and `test` on the logic model: the map is read with the system's one reader, its
// type is --type or, without it, the one its fuse count names. Messages go to standard error
// and name the file; the equations and the vector results go to standard output.
#include "app/cli/logic_command.h"

#include <cstdio>
#include <vector>

#include "app/cli/pin_names.h"
#include "device/device.h"
#include "jedec/map_reader.h"
#include "logic/equations.h"
#include "logic/jedec_text.h"
#include "logic/model.h"
#include "logic/vectors.h"

namespace cli {

namespace {

void Say(const std::string& file, const std::string& text) {
    std::fprintf(stderr, "morvenix-cli: %s: %s\n", file.c_str(), text.c_str());
}

// A map without QF fits any type; with one, the system's reader judges it.
bool FitsTheType(int type, int fuses) {
    return fuses == 0 || FuseCountFits(type, fuses);
}

struct Loaded {
    int type = UNKNOWN;
    std::vector<char> fuses;
    logic::JedecFields fields; // of FILE
};

// Reads FILE's fields and the map (FILE's or OTHER's); 0 when done, else the exit status.
int Load(const Options& options, const std::string& fileName, const std::string& fileText,
         const std::string* mapText, Loaded* out) {
    std::string error;
    if (!logic::ReadFields(fileText, &out->fields, &error)) {
        Say(fileName, error);
        return 1;
    }
    const std::string mapName = !mapText                 ? fileName
                                : options.mapFile == "-" ? "standard input"
                                                         : options.mapFile;
    logic::JedecFields mapFields = out->fields;
    if (mapText && !logic::ReadFields(*mapText, &mapFields, &error)) {
        Say(mapName, error);
        return 1;
    }
    out->type = options.type;
    if (out->type == UNKNOWN) out->type = TypeOfFuseCount(mapFields.fuseCount);
    if (out->type == UNKNOWN) {
        Say(mapName, mapFields.fuseCount ? "QF" + std::to_string(mapFields.fuseCount) +
                                               " is the fuse count of no supported type; "
                                               "give the type with --type"
                                         : "the map gives no fuse count (QF); give the type "
                                           "with --type");
        return 2;
    }
    const GALINFO& info = galinfo[out->type];
    // FILE's vectors and OTHER's map must both be for the type.
    for (const logic::JedecFields* f : {&out->fields, &mapFields}) {
        const std::string& name = f == &mapFields ? mapName : fileName;
        if (!FitsTheType(out->type, f->fuseCount)) {
            Say(name, "this is a map of " + std::to_string(f->fuseCount) + " fuses (QF), not a " +
                          info.name + " map; check --type");
            return 1;
        }
        if (f->pinCount && f->pinCount != info.pins) {
            Say(name, "the file is for a " + std::to_string(f->pinCount) +
                          "-pin device (QP), the " + info.name + " has " +
                          std::to_string(info.pins) + " pins; check --type");
            return 1;
        }
    }
    std::vector<std::string> warnings;
    if (!logic::ReadFuseMap(mapText ? *mapText : fileText, &out->fuses, &error, &warnings,
                            out->type)) {
        Say(mapName, error);
        return 1;
    }
    for (const std::string& w : warnings)
        Say(mapName, "warning: " + w);
    return 0;
}

int Test(const std::string& fileName, const Loaded& loaded, const logic::Model& model,
         const PinNames& names) {
    if (loaded.fields.vectors.empty()) {
        Say(fileName, "the file has no test vectors (V fields): there is nothing to run");
        return 1;
    }
    logic::VectorRun run;
    std::string error;
    if (!logic::RunVectors(model, loaded.fields, &run, &error)) {
        Say(fileName, error);
        return 1;
    }
    for (const logic::Failure& f : run.failures) {
        if (!f.problem.empty())
            std::printf("vector %ld, %s: %s\n", f.vector, PinLabel(f.pin, names).c_str(),
                        f.problem.c_str());
        else
            std::printf("vector %ld, %s: expected %c, got %c\n", f.vector,
                        PinLabel(f.pin, names).c_str(), f.expected, f.got);
    }
    std::printf("%d/%d vectors pass\n", run.passed, run.total);
    return run.passed == run.total ? 0 : 1;
}

} // namespace

int RunLogicCommand(const Options& options, const std::string& fileText,
                    const std::string* mapText) {
    const bool show = options.command == "show";
    if (!show && options.command != "test") {
        std::fprintf(stderr, "morvenix-cli: %s is not a logic command\n", options.command.c_str());
        return 2;
    }
    if (show && mapText) {
        std::fprintf(stderr, "morvenix-cli: --map belongs to test, not to show\n");
        return 2;
    }
    std::string fileName = options.args.empty() ? "-" : options.args[0];
    if (fileName == "-") fileName = "standard input";
    Loaded loaded;
    if (const int status = Load(options, fileName, fileText, mapText, &loaded)) return status;
    logic::Model model;
    logic::BuildModel(loaded.type, loaded.fuses.data(), &model);
    // The pins as the source names them, from the notes build writes (the map's when FILE
    // gives none).
    PinNames names = PinNamesOfText(fileText);
    if (names.empty() && mapText) names = PinNamesOfText(*mapText);
    if (!show) return Test(fileName, loaded, model, names);
    const std::string equations = logic::EquationsText(model, galinfo[loaded.type].name);
    std::fputs(NamedEquations(equations, names).c_str(), stdout);
    return 0;
}

} // namespace cli
