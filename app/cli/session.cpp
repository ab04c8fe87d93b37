// The main window driven from the command line. Each command is the sequence a person would
// click (Load JEDEC, then Write GAL; Read GAL, then Save JEDEC), and it stops at the first
// message that reports a failure, as a person would. The one thing decided here is what a
// person would read off the screen: the editor's text for `read` to standard output, and the
// caret's line and column for `check`.
#include "app/cli/session.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/cli/input_check.h"
#include "app/cli/outcome.h"
#include "app/cli/terminal.h"
#include "device/device.h"
#include "device/globals.h"
#include "ops/signature.h"
#include "platform/dialog.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/windef.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace cli {
namespace {

constexpr int kLoad = 3, kSave = 4, kReadGAL = 5, kWriteGAL = 6, kEraseGAL = 7, kWritePES = 8,
              kSecurity = 10, kEraseAll = 11, kVerifyGAL = 12;

// Where CheckJEDEC put the caret, as line, column, the line's text and a caret under it.
// Positions count CR LF as two characters, as the editor does; a line ends at LF.
void ReportJEDECError(HWND dlg, const std::string& file) {
    const engine::ControlState* editor = engine::Control(dlg, kEditor);
    const std::string& text = editor->text;
    std::size_t pos = static_cast<std::size_t>(editor->selStart);
    if (pos > text.size()) pos = text.size();
    int line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < pos; ++i)
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    const std::string lineText = text.substr(start, end - start);
    std::string caret;
    for (std::size_t i = start; i < pos; ++i)
        caret += text[i] == '\t' ? '\t' : ' ';
    std::printf("%s:%d:%d: Error in JEDEC\n  %s\n  %s^\n", file.c_str(), line,
                static_cast<int>(pos - start) + 1, lineText.c_str(), caret.c_str());
}

bool LoadFile(HWND dlg, const std::string& file) {
    outcome.filePath = file;
    outcome.fileSave = false;
    engine::UserClick(dlg, kLoad);
    outcome.filePath.clear();
    if (outcome.lastError == "Error in JEDEC") ReportJEDECError(dlg, file);
    return !outcome.Halted();
}

bool SelectPort(HWND dlg, int port) {
    const engine::ControlState* list = engine::Control(dlg, kPortList);
    std::string present;
    for (const auto& item : list->items)
        present += (present.empty() ? "" : ", ") + item.first;
    if (list->items.empty()) {
        Note("no parallel port found (use --virtual TYPE for the emulated board)");
        outcome.failed = true;
        return false;
    }
    if (port == 0) {
        engine::UserSelect(dlg, kPortList, 0);
    } else if (!engine::UserSelectData(dlg, kPortList, port - 1)) {
        Note("LPT" + std::to_string(port) + " is not present (ports: " + present + ")");
        outcome.failed = true;
        return false;
    }
    return !outcome.Halted();
}

// The system's message names no file and no reason. The file is written beside its target
// under a temporary name and renamed over it, so the directory must be writable.
void ExplainSaveFailure(const std::string& file) {
    const std::string reason = LastFileError();
    if (!reason.empty()) {
        Note(file + " was not saved: " + reason);
        return;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::absolute(file, ec).parent_path();
    if (access(dir.c_str(), W_OK) != 0)
        Note(file + " was not saved: the directory " + dir.string() + " is not writable");
    else
        Note(file + " was not saved (check the free space in " + dir.string() + " and that " +
             file + " is not a directory)");
}

void PrintEditorText(HWND dlg) {
    const std::string& text = engine::Control(dlg, kEditor)->text;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\r\n", stdout);
    std::fflush(stdout);
}

void PrintSignature() {
    std::string bytes, labels;
    for (std::size_t k = 0; k < outcome.pesShown.size(); ++k) {
        labels += " " + outcome.pesLabels[k];
        bytes += " " + outcome.pesShown[k];
    }
    std::printf("PES:%s\n    %s\n%s\n", bytes.c_str(), labels.c_str(), outcome.pesSummary.c_str());
    std::fflush(stdout);
}

void RunCommand(HWND dlg, const Options& o) {
    const std::string& command = o.command;
    const std::string file = o.args.empty() ? std::string() : o.args[0];

    if (command == "check") {
        if (LoadFile(dlg, file))
            std::printf("%s: accepted for %s\n", file.c_str(), galinfo[o.type].name);
        return;
    }
    if (command == "read") {
        engine::UserClick(dlg, kReadGAL);
        if (outcome.Halted()) return;
        if (engine::Control(dlg, kEditor)->text.empty()) {
            Note("Read GAL left no fuse map");
            outcome.failed = true;
            return;
        }
        if (file.empty()) {
            PrintEditorText(dlg);
            return;
        }
        outcome.filePath = file;
        outcome.fileSave = true;
        engine::UserClick(dlg, kSave);
        outcome.filePath.clear();
        if (outcome.lastError == "Can not create from file" ||
            outcome.lastError == "Cannot write file") {
            ExplainSaveFailure(file);
            return;
        }
        // The save dialog adds its default extension to a name given without one.
        const auto& log = engine::FileDialogLog();
        if (!outcome.Halted() && !log.empty() && log.back().chosen &&
            std::filesystem::path(*log.back().chosen).filename() !=
                std::filesystem::path(file).filename())
            Note("saved as " + *log.back().chosen);
        return;
    }
    if (command == "write" || command == "verify") {
        if (!LoadFile(dlg, file)) return;
        engine::UserClick(dlg, command == "write" ? kWriteGAL : kVerifyGAL);
        if (command == "verify" && !outcome.Halted() && !outcome.verifyOk) {
            Note("Verify GAL ended without \"Verify ok.\"");
            outcome.failed = true;
        }
        return;
    }
    if (command == "read-pes") {
        // The signature check, then the signature editor shows the bytes and what they mean;
        // it is cancelled, so nothing is written.
        if (!TestProperGAL(dlg) || outcome.Halted()) {
            outcome.stopped = true;
            return;
        }
        outcome.pesWrite = false;
        engine::UserClick(dlg, kWritePES);
        if (!outcome.Halted()) PrintSignature();
        return;
    }
    if (command == "write-pes") {
        outcome.pesWrite = true;
        outcome.pesBytes = o.args;
        engine::UserClick(dlg, kWritePES);
        return;
    }
    const int button = command == "erase"       ? kEraseGAL
                       : command == "erase-all" ? kEraseAll
                                                : kSecurity;
    engine::UserClick(dlg, button);
}

void OnMainWindow(HWND dlg) {
    const Options& o = *outcome.options;
    // A message while the window starts (a port that cannot be opened) ends the run here.
    if (!outcome.Halted() && (o.command == "check" || SelectPort(dlg, o.port))) {
        engine::UserSelectData(dlg, kTypeList, o.type);
        RunCommand(dlg, o);
    }
    outcome.closing = true;
    engine::UserClose(dlg);
    if (engine::Dialog(dlg) && !engine::Dialog(dlg)->ended) {
        Note("the main window did not close");
        outcome.failed = true;
        EndDialog(dlg, 0);
    }
}

} // namespace

int RunSession(const Options& options) {
    outcome = Outcome{};
    outcome.options = &options;
    if (options.command == "write" || options.command == "verify" || options.command == "check") {
        const std::string refused = CheckInputFile(options.args[0], options.type);
        if (!refused.empty()) {
            Note(refused);
            return 1;
        }
    }
    InstallResponders();
    engine::SetDialogResponder(kMainDialog, OnMainWindow);
    WINMAIN(1, 0, "", SW_SHOW);
    if (outcome.usage) return 2;
    if (outcome.failed || outcome.stopped) return 1;
    return 0;
}

} // namespace cli
