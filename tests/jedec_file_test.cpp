// Loading and saving .jed files on a stand-in main window: the framing in both directions,
// the buffer limits, the transmission checksum, the file dialogs' settings, the failures of
// opening, reading, creating and writing, and the save question on exit.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "notice/main_controls.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "tests/support/engine_support.h"
#include "tests/support/stand_in_window.h"
#include "ui/jedec_commands.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    return ReadFileBytes(path.string());
}
void WriteFile(const fs::path& path, const std::string& bytes) {
    WriteFileBytes(path.string(), bytes);
}

class FileTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir = temp().Path();
        path = dir / "map.jed";
        engine::SetFileDialogResponder(
            [this](const engine::FileDialogCall&) -> std::optional<std::string> { return chosen; });
        engine::SetMessageBoxResponder([this](const engine::MessageBoxCall&) { return answer; });
        chosen = path.string();
    }
    void TearDown() override {
        InjectWriteLimit(-1);
        InjectReadFailure(false);
        EngineTest::TearDown();
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& call : engine::MessageBoxLog())
            texts.push_back(call.text);
        return texts;
    }
    // Loads `bytes` as a file into the editor of a fresh window and returns the editor's text.
    std::string Load(const std::string& bytes) {
        WriteFile(path, bytes);
        std::string text;
        stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
            LoadJEDEC(dlg);
            text = stand_in::Editor(dlg).text;
        });
        return text;
    }
    // Saves `text` typed into the editor and returns Save's result.
    int Save(const std::string& text) {
        int result = -1;
        stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
            engine::UserType(dlg, kEditor, text);
            result = SaveJEDEC(dlg);
            modifiedAfter = stand_in::Editor(dlg).modified;
        });
        return result;
    }

    fs::path dir, path;
    std::optional<std::string> chosen;
    int answer = IDOK;
    bool modifiedAfter = false;
};

TEST_F(FileTest, SaveFramesTheTextWithTheTransmissionChecksum) {
    struct Case {
        const char* name;
        std::string text;
        std::string file;
    };
    const Case cases[] = {
        {"ABC: 2 + 65 + 66 + 67 + 3 = 0x00CB", "ABC",
         "\x02"
         "ABC\x03"
         "00CB"},
        // Bytes from 0x80 add their value minus 256: 5 - 128 - 1 = -124.
        {"signed bytes", "\x80\xFF",
         "\x02\x80\xFF\x03"
         "FF84"},
        {"CR LF kept", "*\r\n*",
         "\x02*\r\n*\x03"
         "0070"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Save(c.text), 1);
        EXPECT_FALSE(modifiedAfter);
        EXPECT_EQ(ReadFile(path), c.file);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FileTest, FileDialogSettings) {
    WriteFile(path, "x");
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
        LoadJEDEC(dlg);
        engine::UserType(dlg, kEditor, "x");
        SaveJEDEC(dlg);
        const auto& log = engine::FileDialogLog();
        ASSERT_EQ(log.size(), 2u);
        const std::vector<std::pair<std::string, std::string>> filters = {
            {"Fusemaps(.JED)", "*.jed"}, {"All Files", "*.*"}};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(log[i].save, i == 1);
            EXPECT_EQ(log[i].title, i == 0 ? "Load JEDEC" : "Save JEDEC");
            EXPECT_EQ(log[i].settings.Flags, i == 0 ? 0x1804u : 0x0804u);
            EXPECT_EQ(log[i].settings.hwndOwner, dlg);
            EXPECT_EQ(log[i].settings.nFilterIndex, 1u);
            EXPECT_EQ(log[i].settings.nMaxFile, 16384u);
            EXPECT_EQ(log[i].filters, filters);
            EXPECT_EQ(log[i].defaultExtension, "JED");
        }
    });
}

TEST_F(FileTest, LoadRemovesTheFraming) {
    struct Case {
        const char* name;
        std::string file;
        std::string text;
    };
    const std::string big(20000, 'N');
    const Case cases[] = {
        {"framed",
         "\x02*QF10*L0000 1011001110*C00CE*\x03"
         "0A0B",
         "*QF10*L0000 1011001110*C00CE*"},
        {"unframed: taken whole, ETX and all",
         "*N a*\x03"
         "1234 x",
         "*N a*\x03"
         "1234 x"},
        {"text before STX is lost",
         "made by a tool\r\n\x02*G1*\x03"
         "0000",
         "*G1*"},
        {"STX without ETX", "\x02*G1*\r\nrest", "*G1*\r\nrest"},
        {"only the first STX and ETX count",
         "\x02"
         "a\x02"
         "b\x03"
         "c\x03",
         "a\x02"
         "b"},
        {"a NUL ends the text", std::string("ab\0cd", 5), "ab"},
        {"only the first 16384 bytes", big, big.substr(0, 16384)},
        {"a framed file of the largest size",
         "\x02" + std::string(16378, 'N') +
             "\x03"
             "0000",
         std::string(16378, 'N')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.file), c.text);
    }
    // What the reader then says of these texts (most hold no fuse map) is its own matter.
}

TEST_F(FileTest, SavedFileLoadsBackAsTheSavedText) {
    const std::string text = "JEDEC file for GAL16V8\r\n*QP20*QF2194*QV0*F0*G0*X0*\r\n"
                             "L0000 1*\r\nN \x80\xE9*\r\nC0001\r\n*";
    ASSERT_EQ(Save(text), 1);
    EXPECT_EQ(Load(ReadFile(path)), text);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(fusemap[0], 1);
}

TEST_F(FileTest, SaveCutsALongTextAndReplacesAnExistingFile) {
    WriteFile(path, "an older, longer file that Save replaces without a question");
    const std::string text(17000, 'N');
    EXPECT_EQ(Save(text), 1);
    EXPECT_FALSE(modifiedAfter);
    const std::string file = ReadFile(path);
    ASSERT_EQ(file.size(), 16384u);
    EXPECT_EQ(file.substr(1, 16378), text.substr(0, 16378));
    EXPECT_EQ(file.substr(16379, 1), "\x03");
    EXPECT_EQ(file.substr(16380), "7E31"); // (5 + 16378 * 0x4E) mod 65536
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FileTest, LoadTakesTheTypeFromTheListAndChecksTheText) {
    struct Case {
        int selected;
        GALTYPE want;
    };
    for (const Case& c : {Case{ATF22V10C, ATF22V10C}, Case{GAL20V8, GAL20V8}, Case{0, UNKNOWN}}) {
        WriteFile(path, "\x02*F1*G1*\x03"
                        "0000");
        gal = GAL16V8;
        memset(fusemap, 0, sizeof fusemap);
        stand_in::WithWindow(c.selected, [&](HWND dlg) {
            engine::UserType(dlg, kEditor, "typed");
            LoadJEDEC(dlg);
            EXPECT_FALSE(stand_in::Editor(dlg).modified);
        });
        EXPECT_EQ(gal, c.want);
        EXPECT_EQ(fusemap[9999], 1);
        EXPECT_EQ(security, 1);
    }
}

TEST_F(FileTest, LoadedTextWithAnErrorStaysWithTheCaretAtTheError) {
    WriteFile(path, "\x02*L0000 1x*\x03"
                    "0000");
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
        LoadJEDEC(dlg);
        const engine::ControlState& editor = stand_in::Editor(dlg);
        EXPECT_EQ(editor.text, "*L0000 1x*");
        EXPECT_EQ(editor.selStart, 8);
        EXPECT_EQ(editor.selEnd, 8);
    });
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error in JEDEC"});
}

TEST_F(FileTest, FailuresLeaveEditorAndFilesAsTheyWere) {
    struct Case {
        const char* name;
        bool save;
        std::optional<std::string> chosen; // relative to dir; nothing: Cancel
        long writeLimit;
        bool readFailure;
        const char* message; // null: none
        UINT flags;
    };
    const Case cases[] = {
        {"load cancelled", false, std::nullopt, -1, false, nullptr, 0},
        {"load of a file that cannot be opened", false, "socket.jed", -1, false, "Cannot read file",
         0x30},
        {"read fails after open", false, "map.jed", -1, true, "Cannot read file", 0x30},
        {"load of a FIFO, which would block", false, "fifo.jed", -1, false, "Cannot read file",
         0x30},
        {"load of a device without end", false, "zero.jed", -1, false, "Cannot read file", 0x30},
        {"load of a file whose read fails", false, "mem.jed", -1, false, "Cannot read file", 0x30},
        {"save onto a read-only file", true, "readonly.jed", -1, false, "Can not create from file",
         0x30},
        {"save cancelled", true, std::nullopt, -1, false, nullptr, 0},
        {"save onto the name of a folder", true, "folder.jed", -1, false,
         "Can not create from file", 0x30},
        {"short write", true, "map.jed", 5, false, "Cannot write file", 0x30},
        {"write fails at once", true, "map.jed", 0, false, "Cannot write file", 0x30},
    };
    const std::string old = "\x02*G1*\x03"
                            "0000";
    // A socket exists as a file to the open dialog, but opening it fails.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket.jed").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(dir / "folder.jed");
    ASSERT_EQ(mkfifo((dir / "fifo.jed").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", dir / "zero.jed");
    fs::create_symlink("/proc/self/mem", dir / "mem.jed");
    WriteFile(dir / "readonly.jed", "kept");
    fs::permissions(dir / "readonly.jed",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        engine::SetFileDialogResponder(
            [this](const engine::FileDialogCall&) -> std::optional<std::string> { return chosen; });
        engine::SetMessageBoxResponder([](const engine::MessageBoxCall&) { return IDOK; });
        WriteFile(path, old);
        chosen = c.chosen ? std::optional<std::string>((dir / *c.chosen).string()) : std::nullopt;
        InjectWriteLimit(c.writeLimit);
        InjectReadFailure(c.readFailure);
        stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
            engine::UserType(dlg, kEditor, "*L0 1* the editor's own text");
            if (c.save) {
                EXPECT_EQ(SaveJEDEC(dlg), 0);
            } else {
                LoadJEDEC(dlg);
            }
            EXPECT_EQ(stand_in::Editor(dlg).text, "*L0 1* the editor's own text");
            EXPECT_TRUE(stand_in::Editor(dlg).modified);
        });
        InjectWriteLimit(-1);
        InjectReadFailure(false);
        EXPECT_EQ(ReadFile(path), old);
        if (c.message == nullptr) {
            EXPECT_TRUE(engine::MessageBoxLog().empty());
            continue;
        }
        ASSERT_EQ(engine::MessageBoxLog().size(), 1u);
        EXPECT_EQ(engine::MessageBoxLog()[0].text, c.message);
        EXPECT_EQ(engine::MessageBoxLog()[0].caption, "Morvenix");
        EXPECT_EQ(engine::MessageBoxLog()[0].flags, c.flags);
        EXPECT_EQ(engine::BeepLog(), std::vector<UINT>{0x30});
    }
    close(sock);
    EXPECT_TRUE(fs::is_directory(dir / "folder.jed"));
    EXPECT_EQ(ReadFile(dir / "readonly.jed"), "kept");
}

TEST_F(FileTest, NothingToSave) {
    stand_in::WithWindow(GAL16V8, [&](HWND dlg) { EXPECT_EQ(SaveJEDEC(dlg), 0); });
    EXPECT_EQ(Messages(), std::vector<std::string>{"Nothing to save"});
    EXPECT_EQ(engine::MessageBoxLog()[0].flags, 0x30u);
    EXPECT_TRUE(engine::FileDialogLog().empty());
}

TEST_F(FileTest, SaveQuestionOnExit) {
    struct Case {
        const char* name;
        std::string text; // typed; null-like "": the modified but empty editor
        bool modified;
        int answer;
        bool cancelDialog;
        int want;
        std::vector<std::string> messages;
        bool saved;
    };
    const std::string q = "JEDEC fuse map changed, save ?";
    const Case cases[] = {
        {"unmodified closes at once", "*G1*", false, IDYES, false, 1, {}, false},
        {"Cancel keeps the window", "*G1*", true, IDCANCEL, false, 0, {q}, false},
        {"No closes without saving", "*G1*", true, IDNO, false, 1, {q}, false},
        {"Yes saves and closes", "*G1*", true, IDYES, false, 1, {q}, true},
        {"Yes with a cancelled save dialog keeps the window",
         "*G1*",
         true,
         IDYES,
         true,
         0,
         {q},
         false},
        {"Yes on an empty editor: nothing to save",
         "",
         true,
         IDYES,
         false,
         0,
         {q, "Nothing to save"},
         false},
        {"No on an empty editor closes", "", true, IDNO, false, 1, {q}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetEngine();
        fs::remove(path);
        engine::SetFileDialogResponder(
            [&](const engine::FileDialogCall&) -> std::optional<std::string> {
                if (c.cancelDialog) return std::nullopt;
                return path.string();
            });
        engine::SetMessageBoxResponder([&](const engine::MessageBoxCall&) { return c.answer; });
        stand_in::WithWindow(GAL16V8, [&](HWND dlg) {
            engine::UserType(dlg, kEditor, c.text);
            if (!c.modified) SendDlgItemMessage(dlg, kEditor, EM_SETMODIFY, 0, 0);
            EXPECT_EQ(AskSaveBeforeExit(dlg), c.want);
            EXPECT_EQ(stand_in::Editor(dlg).modified, c.modified && !c.saved);
        });
        EXPECT_EQ(Messages(), c.messages);
        if (!c.messages.empty()) {
            EXPECT_EQ(engine::MessageBoxLog()[0].flags, 0x23u);
        }
        EXPECT_EQ(fs::exists(path), c.saved);
    }
}

} // namespace
