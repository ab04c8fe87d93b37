// Load JEDEC with the assembler installed, as the window program installs it: the Sources
// filter, a .pld assembled for the selected type into the editor as an unsaved text the reader
// then holds, and a bad source shown in the editor with its message and the caret on the fault.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "asm/jedec_output.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "platform/engine.h"
#include "tests/support/engine_support.h"
#include "tests/support/stand_in_window.h"
#include "ui/jedec_commands.h"

namespace {

const std::string kPld = MORVENIX_SOURCE_DIR "/tests/fixtures/pld/";

class LoadSourceTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        InstallSourceTranslator(assembler::SourceToJEDEC);
        engine::SetFileDialogResponder(
            [this](const engine::FileDialogCall&) -> std::optional<std::string> { return chosen; });
        engine::SetMessageBoxResponder([](const engine::MessageBoxCall&) { return IDOK; });
    }
    void TearDown() override {
        InstallSourceTranslator(nullptr);
        EngineTest::TearDown();
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& call : engine::MessageBoxLog())
            texts.push_back(call.text);
        return texts;
    }
    std::string chosen;
};

TEST_F(LoadSourceTest, ASourceLoadsAsItsAssembledUnsavedText) {
    chosen = kPld + "gal22v10-ex22.pld";
    gal = UNKNOWN;
    stand_in::WithWindow(ATF22V10C, [&](HWND dlg) {
        LoadJEDEC(dlg);
        const engine::ControlState& editor = stand_in::Editor(dlg);
        EXPECT_EQ(editor.text.rfind("JEDEC file for ATF22V10C", 0), 0u);
        EXPECT_TRUE(editor.modified);
    });
    EXPECT_EQ(gal, ATF22V10C);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(fusemap[44 * 131 + 24], 0) << "SP = PRE, held by the reader";
    const auto& log = engine::FileDialogLog();
    ASSERT_EQ(log.size(), 1u);
    const std::vector<std::pair<std::string, std::string>> filters = {
        {"Fusemaps(.JED)", "*.jed"}, {"Sources (*.pld)", "*.pld"}, {"All Files", "*.*"}};
    EXPECT_EQ(log[0].filters, filters);
}

// A source longer than a JEDEC text may be (comments make it so) is read whole: it assembles
// to what it does without them, and a fault past the first 16 KiB is shown in the whole source
// with the caret on it, which Save JEDEC refuses to save as a map. A directory or a FIFO named
// as a source is refused without a wait.
TEST_F(LoadSourceTest, ALongSourceIsReadWhole) {
    const std::string plain = ReadFileBytes(kPld + "gal16v8-decoder.pld");
    std::string comments;
    while (comments.size() < 40000)
        comments += "; a comment line that makes the source longer than a JEDEC text\n";
    const size_t equations = plain.find("; ROM below");
    std::string padded = plain;
    padded.insert(equations, comments);
    std::string assembled;
    chosen = kPld + "gal16v8-decoder.pld";
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
        LoadJEDEC(dlg);
        assembled = stand_in::Editor(dlg).text;
    });
    ASSERT_EQ(assembled.rfind("JEDEC file for GAL16V8", 0), 0u) << assembled;
    chosen = temp().File("long.pld");
    WriteFileBytes(chosen, padded);
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
        LoadJEDEC(dlg);
        EXPECT_EQ(stand_in::Editor(dlg).text, assembled);
    });
    EXPECT_TRUE(Messages().empty()) << Messages().front();

    std::string bad = padded;
    bad.replace(bad.find("DBG = GND"), 9, "DBG = FOO");
    WriteFileBytes(chosen, bad);
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
        LoadJEDEC(dlg);
        const engine::ControlState& editor = stand_in::Editor(dlg);
        EXPECT_EQ(editor.text, bad);
        EXPECT_EQ(editor.selStart, static_cast<int>(bad.find("FOO")));
        EXPECT_EQ(SaveJEDEC(dlg), 0);
    });
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0].rfind("Error in source, line ", 0), 0u) << Messages()[0];
    EXPECT_EQ(Messages()[1].rfind("The editor holds a source that did not assemble", 0), 0u)
        << Messages()[1];

    const std::string folder = temp().File("folder.pld"), fifo = temp().File("fifo.pld");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {folder, fifo}) {
        const JEDECFileText f = ReadJEDECFile(path.c_str(), true);
        EXPECT_EQ(f.refusal, kMapUnreadable) << path;
        EXPECT_EQ(f.reason.rfind("is a ", 0), 0u) << f.reason;
    }
}

TEST_F(LoadSourceTest, ABadSourceStaysWithTheCaretAtTheFault) {
    chosen = temp().File("bad.pld");
    const std::string source = "GAL16V8\nBAD\nA B C D E F G H I GND\nJ K L M N O P Q R VCC\n"
                               "R = A * FOO\nDESCRIPTION\n";
    WriteFileBytes(chosen, source);
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
        LoadJEDEC(dlg);
        const engine::ControlState& editor = stand_in::Editor(dlg);
        EXPECT_EQ(editor.text, source);
        EXPECT_EQ(editor.selStart, static_cast<int>(source.find("FOO")));
        EXPECT_FALSE(editor.modified);
    });
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error in source, line 5: unknown pin name FOO"});
    // A type of another fuse layout is refused the same way, at the device line.
    chosen = kPld + "gal16v8-decoder.pld";
    stand_in::WithWindow(GAL22V10, [&](HWND dlg) {
        LoadJEDEC(dlg);
        EXPECT_EQ(stand_in::Editor(dlg).selStart, 0);
    });
    EXPECT_EQ(Messages().back(), "Error in source, line 1: the source is for a GAL16V8, and the "
                                 "GAL22V10 has another fuse map: assemble it for GAL16V8 or "
                                 "ATF16V8B");
}

} // namespace
