// The objects name fuses as the failed verify's lines do (app/common/fuse_place.h), so a
// program and a person read the same names; a blank chip reads 1 in every fuse, a secured one
// 0 in every fuse.
#include "app/cli/json_results.h"

#include "app/cli/json_output.h"
#include "app/common/fuse_place.h"
#include "app/common/map_report.h"
#include "device/device.h"
#include "device/maker.h"
#include "notice/outcome.h"
#include "ops/signature.h"
#include "ops/verify_explain.h"
#include "session/session.h"

namespace cli {

namespace {

std::string SignatureJson(int type) {
    std::vector<std::string> bytes;
    for (int k = 0; k < galinfo[type].pesbytes; ++k)
        bytes.push_back(JsonHexByte(pes[k]));
    return JsonArray(bytes);
}

// The maker the signature names: its code for a GAL, Atmel for a type whose signature spells
// its name; null when it names none.
std::string MakerJson(int type) {
    if (galinfo[type].maker != kMakerInPES) return JsonString(makers[galinfo[type].maker].name);
    const MAKER* maker = MakerOfCode(pes[3]);
    return maker ? JsonString(maker->name) : "null";
}

bool Blank(int type, const char* map) {
    return fusereport::ProgrammedFuses(type, map).empty();
}

} // namespace

void PrintDetectJson(int type) {
    PrintJson(JsonObject()
                  .Text("type", galinfo[type].name)
                  .Raw("signature", SignatureJson(type))
                  .Raw("maker", MakerJson(type)));
}

void PrintReadPesJson(const std::vector<std::string>& labels,
                      const std::vector<std::string>& values, const std::string& summary,
                      int givenType) {
    JsonObject fields;
    for (std::size_t k = 0; k < labels.size() && k < values.size(); ++k)
        fields.Text(labels[k], values[k]);
    fields.Text("summary", summary);
    PrintJson(JsonObject()
                  .Text("type", galinfo[gal].name)
                  .Raw("type_given", givenType ? JsonString(galinfo[givenType].name) : "null")
                  .Raw("signature", SignatureJson(gal))
                  .Raw("maker", MakerJson(gal))
                  .Bool("names_type", signaturetype == gal)
                  .Raw("parameters", fields.Str()));
}

void PrintBlankCheckJson(const char* map) {
    const std::string programmed = fusereport::ProgrammedFuses(gal, map);
    PrintJson(JsonObject()
                  .Text("type", galinfo[gal].name)
                  .Bool("blank", programmed.empty())
                  .Raw("programmed", programmed.empty() ? "null" : JsonString(programmed))
                  .Bool("secured", fusereport::LooksSecured(gal, map)));
}

void PrintVerifyJson(const std::string& file, bool explained, const Result& r,
                     const char* fileMap, const char* chipMap) {
    const bool ok = r.outcome == Outcome::VerifyOk;
    const bool secured = !ok && fusereport::LooksSecured(gal, chipMap);
    std::vector<std::string> fuses;
    if (!ok && !secured)
        for (const int f : r.differing) {
            fuses.push_back(JsonObject()
                                .Number("fuse", f)
                                .Text("where", std::string(fusereport::RegionName(
                                                   fusereport::PlaceOfFuse(gal, f).region)) +
                                                   " " + fusereport::PlaceOfFuse(gal, f).where)
                                .Number("file", fileMap[f] ? 1 : 0)
                                .Number("chip", chipMap[f] ? 1 : 0)
                                .Str());
        }
    const bool caused = !ok && explained && !r.cause.empty();
    PrintJson(JsonObject()
                  .Text("type", galinfo[gal].name)
                  .Text("file", file)
                  .Bool("verified", ok)
                  .Bool("blank", !ok && Blank(gal, chipMap))
                  .Bool("secured", secured)
                  .Number("differing", ok ? 0 : static_cast<int>(r.differing.size()))
                  .Raw("fuses", JsonArray(fuses))
                  .Raw("likely_cause", caused ? JsonString(r.cause) : "null"));
}

} // namespace cli
