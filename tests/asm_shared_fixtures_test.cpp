// The shared real sources (other projects' .pld files, each beside the .jed a GAL assembler
// made of it): every one assembles to exactly the fuses of its .jed, read with the system's
// reader, and the map decodes back to the functions its equations state, output by output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm/assemble.h"
#include "device/device.h"
#include "logic/compare.h"
#include "logic/jedec_text.h"
#include "logic/model.h"
#include "logic/pin_logic.h"
#include "tests/support/shared_fixtures.h"

namespace {

namespace fs = std::filesystem;

fs::path SharedPldFolder() {
    return shared_fixtures::Folder() / "pld";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> Sources() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(SharedPldFolder()))
        if (entry.path().extension() == ".pld") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(AsmSharedFixtures, EverySourceGivesTheFusesOfItsJedecFile) {
    SKIP_WITHOUT_SHARED_FIXTURES("pld");
    const std::vector<fs::path> sources = Sources();
    ASSERT_FALSE(sources.empty()) << SharedPldFolder();
    for (const fs::path& source : sources) {
        SCOPED_TRACE(source.filename().string());
        assembler::Assembly assembly;
        assembler::SourceError error;
        ASSERT_TRUE(assembler::Assemble(ReadFile(source), 0, &assembly, &error))
            << error.position << ": " << error.message;
        std::vector<char> want;
        std::string readError;
        std::vector<std::string> warnings;
        fs::path jed = source;
        jed.replace_extension(".jed");
        ASSERT_TRUE(logic::ReadFuseMap(ReadFile(jed), &want, &readError, &warnings)) << readError;
        EXPECT_TRUE(warnings.empty());
        int differ = 0;
        std::string first;
        for (int f = 0; f < galinfo[assembly.type].fuses; ++f)
            if ((want[f] != 0) != (assembly.fuses[f] != 0) && ++differ <= 8)
                first += " " + std::to_string(f) + (want[f] ? "(want 1)" : "(want 0)");
        EXPECT_EQ(differ, 0) << "fuses that differ:" << first;
    }
}

// The source's own statement of an equation: its terms over pin levels.
logic::Sum SumOf(const assembler::Equation& e) {
    logic::Sum sum;
    if (e.constant == assembler::Constant::Vcc) sum.products.emplace_back();
    for (const auto& term : e.terms) {
        sum.products.emplace_back();
        for (const assembler::Literal& l : term)
            sum.products.back().push_back({l.pin, l.inverted});
    }
    return sum;
}

TEST(AsmSharedFixtures, TheMapDecodesToTheFunctionsOfTheSource) {
    SKIP_WITHOUT_SHARED_FIXTURES("pld");
    for (const fs::path& source : Sources()) {
        SCOPED_TRACE(source.filename().string());
        assembler::Assembly assembly;
        assembler::SourceError error;
        ASSERT_TRUE(assembler::Assemble(ReadFile(source), 0, &assembly, &error));
        logic::Model model;
        ASSERT_TRUE(logic::BuildModel(assembly.type, assembly.fuses.data(), &model));
        const std::vector<logic::OutputLogic> outputs = logic::OutputsOf(model);
        auto outputAt = [&](int pin) {
            for (const logic::OutputLogic& o : outputs)
                if (o.pin == pin) return o;
            ADD_FAILURE() << "no macrocell at pin " << pin;
            return logic::OutputLogic{};
        };
        int checked = 0;
        for (const assembler::Equation& e : assembly.source.equations) {
            if (e.target != assembler::Target::Output || e.suffix == assembler::Suffix::E)
                continue;
            SCOPED_TRACE("pin " + std::to_string(e.pin));
            const logic::OutputLogic out = outputAt(e.pin);
            logic::Sum enable;
            enable.products.emplace_back(); // always, unless an .E says otherwise
            if (e.suffix == assembler::Suffix::R && !model.layout.v10)
                enable.products[0].push_back({model.layout.oePin, true});
            for (const assembler::Equation& oe : assembly.source.equations)
                if (oe.suffix == assembler::Suffix::E && oe.pin == e.pin) enable = SumOf(oe);
            const bool neverDriven = enable.products.empty();
            EXPECT_EQ(out.role, neverDriven                           ? logic::PinRole::NotDriven
                                : e.suffix == assembler::Suffix::R ? logic::PinRole::Registered
                                                                   : logic::PinRole::Combinational);
            EXPECT_EQ(out.activeHigh, e.activeHigh);
            logic::Disagreement d;
            EXPECT_TRUE(logic::SameFunction(out.sum, SumOf(e), false, &d));
            EXPECT_TRUE(logic::SameFunction(out.enable, enable, false, &d));
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
}

} // namespace
