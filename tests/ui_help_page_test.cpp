// Help > Contents from the places a program runs: a build tree keeps the page beside the
// program, an installation in PREFIX/share/doc/morvenix for a program in PREFIX/bin.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui_test_program.h"

namespace {

using namespace ui_test;

class HelpPage : public ProgramTest {
  protected:
    // Places the page at `page` (relative to the temporary folder) when given, runs Help >
    // Contents for the program `program`, and returns the one file the shell was asked to open.
    std::string Opened(const std::string& program, std::optional<std::string> page) {
        if (page) {
            std::filesystem::create_directories(
                std::filesystem::path(temp().File(*page)).parent_path());
            WriteFileBytes(temp().File(*page), "<html></html>");
        }
        std::filesystem::create_directories(
            std::filesystem::path(temp().File(program)).parent_path());
        engine::SetModuleFileName(temp().File(program));
        std::vector<std::string> opened;
        engine::SetShellResponder([&](const std::string&, const std::string& file) {
            opened.push_back(file);
            return 42;
        });
        Run([&](HWND dlg) {
            engine::UserMenu(dlg, 900);
            engine::UserClose(dlg);
        });
        EXPECT_EQ(opened.size(), 1u);
        return opened.empty() ? "" : opened[0];
    }
};

TEST_F(HelpPage, IsFoundBesideTheProgramOrWhereTheInstallationPutsIt) {
    struct Case {
        const char* name;
        const char* program;
        std::optional<std::string> page;
        const char* opened;
    } cases[] = {
        {"a build tree", "build/app/morvenix", "build/app/morvenix.htm", "build/app/morvenix.htm"},
        {"an installation", "usr/bin/morvenix", "usr/share/doc/morvenix/morvenix.htm",
         "usr/share/doc/morvenix/morvenix.htm"},
        {"a page beside an installed program wins", "opt/bin/morvenix", "opt/bin/morvenix.htm",
         "opt/bin/morvenix.htm"},
        // Missing everywhere, the message names the place the package puts the page.
        {"an installation without its page", "local/bin/morvenix", std::nullopt,
         "local/share/doc/morvenix/morvenix.htm"},
        {"a folder whose name only ends in bin", "cabin/morvenix", std::nullopt,
         "cabin/morvenix.htm"},
        {"a build tree without its page", "build2/app/morvenix", std::nullopt,
         "build2/app/morvenix.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Opened(c.program, c.page), temp().File(c.opened));
    }
}

TEST_F(HelpPage, AnInstalledProgramWithoutItsPageNamesTheInstalledPlace) {
    engine::SetModuleFileName(temp().File("usr/bin/morvenix"));
    MessageBoxScript boxes{IDOK};
    Run([&](HWND dlg) {
        engine::UserMenu(dlg, 900);
        engine::UserClose(dlg);
    });
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, temp().File("usr/share/doc/morvenix/morvenix.htm"));
    EXPECT_EQ(Boxes()[0].caption, "File not found");
}

} // namespace
