// The main window driven from the command line. Each command is the sequence a person would
// click (Load JEDEC, Write GAL, Verify GAL; Read GAL, then Save JEDEC), and it stops at the
// first message that reports a failure, as a person would. What is decided here is what a
// person would read off the screen and the maps: the editor's text, where the caret stands
// after an error, and how the chip's map compares with the file's.
#include "app/cli/session.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/cli/check_warnings.h"
#include "app/cli/input_check.h"
#include "app/cli/logic_command.h"
#include "app/cli/map_report.h"
#include "app/cli/outcome.h"
#include "app/cli/rest_command.h"
#include "app/cli/terminal.h"
#include "device/device.h"
#include "device/globals.h"
#include "ops/signature.h"
#include "platform/dialog.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "port/interrupt.h"
#include "platform/windef.h"
#include "programmer/protocol.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace cli {
namespace {

// Standard input is read whole (up to far more than any JEDEC file) into an anonymous
// in-memory file, so that the window's Load JEDEC reads it like any other file.
constexpr std::size_t kStandardInputLimit = 1 << 20;

// A file of the command line: the name the user gave and the path the window opens.
struct InputFile {
    std::string name, path;
};

int logicStatus = -1; // show and test: the logic command's own status

std::string EditorText(HWND dlg) {
    return engine::Control(dlg, kEditor)->text;
}

// A map of zeros after a signature the type does not know may be the wrong addressing.
void NoteSecuredChip() {
    if (!outcome.unknownSignature) return Note(kSecuredChip);
    Note(std::string("every fuse reads 0 and the signature is not a ") + galinfo[gal].name +
         "'s: the chip may be of another type (try detect) or secured (its security fuse set)");
}

bool StandardOutputFailed() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return false;
    Note(std::string("cannot write to standard output: ") + std::strerror(errno));
    outcome.failed = true;
    return true;
}

bool ReadStandardInput(InputFile* input, std::string* error) {
    const int fd = memfd_create("standard input", MFD_CLOEXEC);
    if (fd < 0) {
        *error = std::string("cannot keep standard input: ") + std::strerror(errno);
        return false;
    }
    char block[65536];
    std::size_t total = 0;
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            PollInterrupt();
            continue;
        }
        if (got < 0) {
            *error = std::string("cannot read standard input: ") + std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
        if (total > kStandardInputLimit) {
            *error = "standard input holds more than " + std::to_string(kStandardInputLimit) +
                     " bytes: that is no JEDEC file";
            return false;
        }
        if (write(fd, block, static_cast<std::size_t>(got)) != got) {
            *error = std::string("cannot keep standard input: ") + std::strerror(errno);
            return false;
        }
    }
    input->name = "standard input";
    input->path = "/proc/self/fd/" + std::to_string(fd); // open for the whole run
    return true;
}

// Standard input for "-"; then the checks a script needs that a person at the editor would
// not (see input_check.h). `error` names the file as the user did.
bool PrepareInput(const std::string& arg, int type, InputFile* input, std::string* error) {
    *input = InputFile{arg, arg};
    if (arg == "-" && !ReadStandardInput(input, error)) return false;
    std::string refused = CheckInputFile(input->path, type);
    if (refused.empty()) return true;
    if (refused.rfind(input->path, 0) == 0)
        refused = input->name + refused.substr(input->path.size());
    *error = refused;
    return false;
}

// Where CheckJEDEC put the caret, as line, column, the line's text and a caret under it.
void ReportJEDECError(HWND dlg, const std::string& name) {
    const engine::ControlState* editor = engine::Control(dlg, kEditor);
    const std::string& text = editor->text;
    std::size_t pos = static_cast<std::size_t>(editor->selStart);
    if (pos > text.size()) pos = text.size();
    int line = 0, column = 0;
    LineAndColumn(text, pos, &line, &column);
    const std::size_t start = pos - static_cast<std::size_t>(column - 1);
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    std::string caret;
    for (std::size_t i = start; i < pos; ++i)
        caret += text[i] == '\t' ? '\t' : ' ';
    std::printf("%s:%d:%d: Error in JEDEC\n  %s\n  %s^\n", name.c_str(), line, column,
                text.substr(start, end - start).c_str(), caret.c_str());
}

bool LoadFile(HWND dlg, const InputFile& input) {
    outcome.filePath = input.path;
    outcome.fileSave = false;
    engine::UserClick(dlg, kCmdLoadJEDEC);
    outcome.filePath.clear();
    // A text in the editor with a failure: the reader refused it (a file that cannot be read
    // leaves the editor as it was, empty).
    if (outcome.failed && !EditorText(dlg).empty()) ReportJEDECError(dlg, input.name);
    return !outcome.Halted();
}

bool SelectPort(HWND dlg, int port) {
    const engine::ControlState* list = engine::Control(dlg, kPortList);
    std::string present;
    for (const auto& item : list->items)
        present += (present.empty() ? "" : ", ") + item.first;
    if (list->items.empty()) {
        Note("the kernel lists no parallel port: modprobe parport_pc ppdev; to try without "
             "hardware use --virtual TYPE");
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

// The pulse widths the command's parameter dialog will offer, learnt by opening it once
// before anything touches the board; --pulse must be one of them.
bool PulseIsOffered(HWND dlg, const Options& o) {
    int mode = 0;
    if (o.command == "write") mode = kModeWriteGAL;
    if (o.command == "security") mode = kModeBurnSecurity;
    if (o.command == "write-pes") mode = kModeWritePES;
    if (o.command == "erase") mode = kModeEraseGAL;
    if (o.command == "erase-all") mode = kModeEraseAll;
    if (!o.pulse || !mode) return true;
    outcome.preflight = true;
    DialogBoxParam(hInstance, kProgramDialog, dlg, ASSUREDLGPROC, mode);
    outcome.preflight = false;
    std::string offered;
    for (int width : outcome.offered) {
        if (width == *o.pulse) return true;
        offered += " " + std::to_string(width);
    }
    const char* operation = caption[mode];
    Note("--pulse " + std::to_string(*o.pulse) + ": not offered by " + operation + "; " +
         outcome.pulseLabel + " offers" + offered + " (ms)");
    outcome.usage = true;
    return false;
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
    if (!fs::is_directory(dir, ec))
        Note(file + " was not saved: there is no directory " + dir.string());
    else if (access(dir.c_str(), W_OK) != 0)
        Note(file + " was not saved: the directory " + dir.string() + " is not writable");
    else
        Note(file + " was not saved (check the free space in " + dir.string() + ", that " + file +
             " is not a directory and that you may write it)");
}

bool Save(HWND dlg, const std::string& path, const std::string& name) {
    outcome.filePath = path;
    outcome.fileSave = true;
    engine::UserClick(dlg, kCmdSaveJEDEC);
    outcome.filePath.clear();
    if (outcome.failed) ExplainSaveFailure(name);
    return !outcome.Halted();
}

// read -: Save JEDEC writes the framed file straight to standard output, so that its bytes are
// exactly those of `read FILE`.
void SaveToStandardOutput(HWND dlg) {
    std::fflush(stdout);
    RedirectNextCreate(STDOUT_FILENO);
    Save(dlg, "-", "standard output");
    RedirectNextCreate(-1);
}

void PrintEditorText(HWND dlg) {
    const std::string text = EditorText(dlg);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\r\n", stdout);
    StandardOutputFailed();
}

void PrintSignature() {
    std::string bytes, labels;
    for (std::size_t k = 0; k < outcome.pesShown.size(); ++k) {
        labels += " " + outcome.pesLabels[k];
        bytes += " " + outcome.pesShown[k];
    }
    std::printf("PES:%s\n    %s\n%s\n", bytes.c_str(), labels.c_str(), outcome.pesSummary.c_str());
    StandardOutputFailed();
}

// Clicks a button that runs one operation through the parameter dialog; true when the
// operation ran (its pulse was confirmed), with a line that says so.
bool RunOperation(HWND dlg, int button, const std::string& step) {
    const int before = outcome.operations;
    engine::UserClick(dlg, button);
    if (outcome.Halted() || outcome.operations == before) return false;
    Say(step + ": done (" + outcome.lastPulse + ")");
    return true;
}

// Verify GAL, then what its result box does not say: which fuses differ, or that the chip
// is secured.
bool Verify(HWND dlg) {
    outcome.compared = false;
    engine::UserClick(dlg, kCmdVerifyGAL);
    if (outcome.Halted()) return false;
    if (!outcome.compared) {
        Note("Verify GAL ended without comparing the chip with the map");
        outcome.failed = true;
        return false;
    }
    if (!MapFitsTheType()) return false;
    const int fuses = galinfo[gal].fuses;
    if (std::memcmp(backup, fusemap, static_cast<std::size_t>(fuses)) == 0) {
        Say(std::string(progname) + ": Verify ok.");
        return true;
    }
    Tell(std::string(progname) + ": Verify failed!");
    outcome.failed = true;
    if (LooksSecured(gal, backup)) {
        NoteSecuredChip();
        return false;
    }
    Tell(std::string("fuses that differ (file ") + galinfo[gal].name + " map vs chip):");
    for (const std::string& line : DifferenceReport(gal, fusemap, backup))
        Tell(line);
    return false;
}

// Read GAL, refusing what a secured chip returns.
bool ReadChip(HWND dlg) {
    engine::UserClick(dlg, kCmdReadGAL);
    if (outcome.Halted()) return false;
    if (EditorText(dlg).empty()) {
        Note("Read GAL left no fuse map");
        outcome.failed = true;
        return false;
    }
    return true;
}

// The signature check with each family's addressing in turn (the 16V8/20V8 family's row
// lines, the 22V10's serial address, the ATF22V10C's own serial order), reading only: VPP is
// never switched on. A type that answers is confirmed with its own addressing, since another
// family's row read as a signature could look like one by chance.
int Detect(HWND dlg) {
    for (const GALTYPE family : {GAL16V8, GAL22V10, ATF22V10C}) {
        engine::UserSelectData(dlg, kTypeList, family);
        outcome.detecting = true;
        int found = TestProperGAL(dlg) ? gal : 0;
        if (found) found = TestProperGAL(dlg) && gal == found ? found : 0;
        outcome.detecting = false;
        if (outcome.Halted()) return 0;
        std::string bytes;
        for (int k = 0; k < galinfo[family].pesbytes; ++k) {
            char two[4];
            std::snprintf(two, sizeof two, " %02X", pes[k]);
            bytes += two;
        }
        Detail(std::string("detect: with the addressing of the ") + galinfo[family].name +
               " the PES reads" + bytes + (found ? "" : ": no type"));
        if (found) return found;
    }
    return 0;
}

void RunCheck(HWND dlg, const InputFile& input, bool strict) {
    if (!LoadFile(dlg, input)) return;
    const std::string text = EditorText(dlg);
    const std::vector<TextWarning> warnings = SuspiciousFields(text);
    for (const TextWarning& w : warnings) {
        int line = 0, column = 0;
        LineAndColumn(text, w.position, &line, &column);
        std::printf("%s:%d:%d: warning: %s\n", input.name.c_str(), line, column, w.message.c_str());
    }
    // The verdict is a result like any other: quiet leaves it to the exit status.
    if (outcome.options->verbosity != Verbosity::Quiet) {
        std::printf("%s: accepted for %s\n", input.name.c_str(), galinfo[gal].name);
        StandardOutputFailed();
    }
    if (strict && !warnings.empty()) {
        Note("--strict: " + std::to_string(warnings.size()) + " warning(s)");
        outcome.failed = true;
    }
}

void RunRead(HWND dlg, const std::string& file) {
    if (!ReadChip(dlg)) return;
    if (LooksSecured(gal, fusemap)) {
        NoteSecuredChip();
        outcome.failed = true;
        return;
    }
    if (file.empty()) {
        PrintEditorText(dlg);
    } else if (file == "-") {
        SaveToStandardOutput(dlg);
    } else if (Save(dlg, file, file)) {
        Say("Save JEDEC: " + file);
    }
}

void RunWrite(HWND dlg, const Options& o, const InputFile& input) {
    if (!LoadFile(dlg, input)) return;
    Say("Load JEDEC: " + input.name);
    // With a verify to come, the security fuse waits for "Verify ok.": a chip whose fuse is
    // set could never be verified.
    outcome.deferSecurity = !o.noVerify;
    const bool written = RunOperation(dlg, kCmdWriteGAL, "Write GAL");
    outcome.deferSecurity = false;
    if (!written) {
        if (!outcome.Halted()) outcome.failed = true;
        return;
    }
    if (o.noVerify || !Verify(dlg)) return;
    if (outcome.securityDeferred && !RunOperation(dlg, kCmdSecurity, "SECURITY") &&
        !outcome.Halted())
        outcome.stopped = true;
}

void RunBlankCheck(HWND dlg) {
    if (!ReadChip(dlg)) return;
    const std::string programmed = ProgrammedFuses(gal, fusemap);
    if (programmed.empty()) {
        Say(std::string(galinfo[gal].name) + " is blank");
        return;
    }
    outcome.failed = true;
    if (LooksSecured(gal, fusemap)) NoteSecuredChip();
    Tell(std::string(galinfo[gal].name) + " is not blank: programmed fuses: " + programmed);
}

void RunLogic(HWND dlg, const Options& o, const InputFile& file, const InputFile* map) {
    if (!LoadFile(dlg, file)) return;
    const std::string fileText = EditorText(dlg);
    std::string mapText;
    if (map) {
        if (!LoadFile(dlg, *map)) return;
        mapText = EditorText(dlg);
    }
    logicStatus = RunLogicCommand(o, fileText, map ? &mapText : nullptr);
}

void RunCommand(HWND dlg, const Options& o, const InputFile* inputs) {
    const std::string& command = o.command;
    if (command == "rest") return RunRest(dlg, o);
    if (command == "check") return RunCheck(dlg, inputs[0], o.strict);
    if (command == "show" || command == "test")
        return RunLogic(dlg, o, inputs[0], o.mapFile.empty() ? nullptr : &inputs[1]);
    if (command == "read") return RunRead(dlg, o.args.empty() ? "" : o.args[0]);
    if (command == "write") return RunWrite(dlg, o, inputs[0]);
    if (command == "verify") {
        if (LoadFile(dlg, inputs[0])) Verify(dlg);
        return;
    }
    if (command == "blank-check") return RunBlankCheck(dlg);
    if (command == "detect" || (command == "read-pes" && !o.type)) {
        const int found = Detect(dlg);
        if (outcome.Halted()) return;
        if (!found) {
            Note("no type answers: check that the chip sits in the socket the right way round "
                 "and the board is powered; the signature may also be erased (ERASE ALL)");
            outcome.failed = true;
            return;
        }
        if (command == "detect") {
            Say(std::string("detect: the chip answers as ") + galinfo[found].name);
            std::printf("%s\n", galinfo[found].name);
            StandardOutputFailed();
            return;
        }
        engine::UserSelectData(dlg, kTypeList, found);
    }
    if (command == "read-pes") {
        // The signature check, then the signature editor shows the bytes and what they mean;
        // it is cancelled, so nothing is written.
        if (!TestProperGAL(dlg) || outcome.Halted()) {
            outcome.stopped = true;
            return;
        }
        outcome.pesWrite = false;
        engine::UserClick(dlg, kCmdWritePES);
        if (!outcome.Halted()) PrintSignature();
        return;
    }
    if (command == "write-pes") {
        outcome.pesWrite = true;
        outcome.pesBytes = o.args;
        RunOperation(dlg, kCmdWritePES, "Write PES");
        return;
    }
    const int button = command == "erase"       ? kCmdEraseGAL
                       : command == "erase-all" ? kCmdEraseAll
                                                : kCmdSecurity;
    RunOperation(dlg, button,
                 command == "erase"       ? "Erase GAL"
                 : command == "erase-all" ? "ERASE ALL"
                                          : "SECURITY");
}

InputFile inputs[2];

void OnMainWindow(HWND dlg) {
    const Options& o = *outcome.options;
    // A message while the window starts (a port that cannot be opened) ends the run here.
    if (!outcome.Halted() && PulseIsOffered(dlg, o) &&
        (TouchesNoPort(o.command) || RestsTheSettingsPort(o) || SelectPort(dlg, o.port))) {
        if (o.type) engine::UserSelectData(dlg, kTypeList, o.type);
        RunCommand(dlg, o, inputs);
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
    SetVerbosity(options.verbosity);
    const bool readsFile = options.command == "write" || options.command == "verify" ||
                           options.command == "check" || options.command == "show" ||
                           options.command == "test";
    if (readsFile) {
        std::vector<std::string> names{options.args[0]};
        if (!options.mapFile.empty()) names.push_back(options.mapFile);
        if (names.size() == 2 && names[0] == "-" && names[1] == "-") {
            Note("standard input can be read only once: give FILE or --map OTHER as a file");
            return 2;
        }
        // show and test hold the fuse count against the type themselves: they also know the
        // ATF22V10C's power-down fuse, which no map the programmer writes has.
        const bool logic = options.command == "show" || options.command == "test";
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string refused;
            if (!PrepareInput(names[i], logic ? 0 : options.type, &inputs[i], &refused)) {
                Note(refused);
                return 1;
            }
        }
    }
    InstallResponders();
    engine::SetDialogResponder(kMainDialog, OnMainWindow);
    WINMAIN(1, 0, "", SW_SHOW);
    if (outcome.usage) return 2;
    if (outcome.failed || outcome.stopped) return 1;
    return logicStatus >= 0 ? logicStatus : 0;
}

} // namespace cli
