// morvenix-cli's command table against what a user reads and types: the usage text, the
// manual page's COMMANDS section and the bash completion must name exactly the table's
// commands, each with an argument where the table gives one, and complete a file where the
// command takes one. A command added to the table and forgotten in one of them fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "cli_fixture.h"

// The table's source is compiled into this suite: morvenix-cli builds it with its own files.
#include "app/cli/command_table.cpp"

namespace {

using namespace clitest;

std::string SourceFile(const std::string& path) {
    std::ifstream in(std::string(MORVENIX_SOURCE_DIR) + "/" + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// roff's "\-" is a dash; quotes and font escapes go.
std::string Plain(std::string word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] == '\\' && i + 1 < word.size() && word[i + 1] == '-') continue;
        if (word[i] != '"') out += word[i];
    }
    return out;
}

// The entries of the man page's COMMANDS section that are commands (not options): name, and
// whether an argument follows it.
std::map<std::string, bool> ManPageCommands() {
    std::istringstream in(SourceFile("man/morvenix-cli.1"));
    std::map<std::string, bool> commands;
    std::string line;
    bool inside = false, tagNext = false;
    while (std::getline(in, line)) {
        if (line.rfind(".SH", 0) == 0) inside = line == ".SH COMMANDS";
        if (!inside) continue;
        if (line == ".TP") {
            tagNext = true;
            continue;
        }
        if (!tagNext) continue;
        tagNext = false;
        std::istringstream words(line);
        std::string macro, name, rest;
        words >> macro >> name;
        std::getline(words, rest);
        if (name.rfind("\\-", 0) == 0) continue; // an option of one command
        commands[Plain(name)] = rest.find_first_not_of(' ') != std::string::npos;
    }
    return commands;
}

// The words of the completion's `local NAME="..."` list, which may span lines.
std::set<std::string> CompletionList(const std::string& script, const std::string& name) {
    const std::size_t start = script.find("local " + name + "=\"");
    if (start == std::string::npos) return {};
    const std::size_t open = script.find('"', start) + 1;
    std::istringstream words(script.substr(open, script.find('"', open) - open));
    std::set<std::string> set;
    for (std::string w; words >> w;)
        set.insert(w);
    return set;
}

// The commands of the completion's case that completes a .jed file: "read | write ... )".
std::set<std::string> CompletionFileCommands(const std::string& script) {
    // Every command among the case labels ("    read | write)") whose branch completes file
    // names; the options' labels (--chip | --trace) are not commands.
    std::set<std::string> set;
    std::istringstream lines(script);
    std::string label;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("_filedir") != std::string::npos) {
            std::istringstream words(label);
            for (std::string w; words >> w;)
                if (w != "|" && w[0] != '-') set.insert(w);
        }
        const std::size_t close = line.find(')');
        label = close != std::string::npos && line.find_first_not_of(" ") < close &&
                        line.find_first_not_of("abcdefghijklmnopqrstuvwxyz-| ") == close
                    ? line.substr(0, close)
                    : "";
    }
    return set;
}

TEST(CommandTable, UsageManPageAndCompletionNameExactlyTheTablesCommands) {
    std::map<std::string, bool> table;
    std::set<std::string> names, fileCommands;
    for (const cli::CommandInfo& c : cli::kCommands) {
        table[c.name] = *c.args != '\0';
        names.insert(c.name);
        if (c.namesFile) fileCommands.insert(c.name);
    }
    EXPECT_EQ(ManPageCommands(), table);
    const std::string completion = SourceFile("app/completion/morvenix-cli");
    EXPECT_EQ(CompletionList(completion, "commands"), names);
    EXPECT_EQ(CompletionFileCommands(completion), fileCommands);

    // The usage the program prints is the table's, one entry per command with its arguments.
    const std::string usage = cli::CommandsUsage();
    for (const cli::CommandInfo& c : cli::kCommands) {
        const std::string head = "\n  " + std::string(c.name) + (*c.args ? " " : "") + c.args + " ";
        EXPECT_TRUE(Contains("\n" + usage, head)) << c.name;
    }
    EXPECT_TRUE(Contains(usage, "  check, show, test, build, diff, convert, list and help touch no port.\n")) << usage;
}

} // namespace
