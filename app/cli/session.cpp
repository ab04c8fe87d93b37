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

#include "app/cli/board_test.h"
#include "app/cli/batch.h"
#include "app/cli/chip_job.h"
#include "app/cli/convert_command.h"
#include "app/cli/jedec_messages.h"
#include "app/cli/json_results.h"
#include "app/cli/report_command.h"
#include "app/cli/session_steps.h"
#include "app/cli/logic_command.h"
#include "app/common/map_report.h"
#include "app/cli/run.h"
#include "app/cli/rest_command.h"
#include "app/cli/terminal.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/map_reader.h"
#include "notice/program.h"
#include "notice/outcome.h"
#include "ops/signature.h"
#include "ops/verify_explain.h"
#include "platform/dialog.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/windef.h"
#include "port/interrupt.h"
#include "programmer/protocol.h"
#include "ui/dialogs.h"
#include "ui/resources.h"

namespace cli {

using fusereport::DifferenceReport;
using fusereport::LooksSecured;
using fusereport::ProgrammedFuses;
using fusereport::kSecuredChip;
namespace {

// Standard input is read whole (up to far more than any JEDEC file) into an anonymous
// in-memory file, so that the window's Load JEDEC reads it like any other file.
constexpr std::size_t kStandardInputLimit = 1 << 20;

// A file of the command line: the name the user gave and the path the window opens.
struct InputFile {
    std::string name, path;
};

Run* run = nullptr;   // the run of this process, owned by RunSession (a batch's chip's own)
int logicStatus = -1; // show and test: the logic command's own status
InputFile inputs[2];  // the command's FILE (and test's --map OTHER)

std::string EditorText(HWND dlg) {
    return engine::Control(dlg, kEditor)->text;
}

// A map of zeros after a signature the type does not know may be the wrong addressing.
void NoteSecuredChip() {
    if (!run->unknownSignature) return Note(kSecuredChip);
    Note(std::string("every fuse reads 0 and the signature is not a ") + galinfo[gal].name +
         "'s: the chip may be of another type (try detect) or secured (its security fuse set)");
}

bool StandardOutputFailed() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return false;
    Note(std::string("cannot write to standard output: ") + std::strerror(errno));
    run->Fail();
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

// Standard input for "-"; a path that names no regular file is refused before the window
// opens, without opening it. Everything else about the file is the system's to find when Load
// JEDEC reads it, once. `error` names the file as the user did.
bool PrepareInput(const std::string& arg, InputFile* input, std::string* error) {
    *input = InputFile{arg, arg};
    if (arg == "-") return ReadStandardInput(input, error);
    *error = RefuseNonRegularFile(arg);
    return error->empty();
}

// What the map is loaded for: check prints the reader's warnings as its result, show and test
// hear them from the logic layer (and take a checksum that does not match with a warning);
// every other command is told them before it goes on.
enum class LoadFor { Programming, Check, Logic };
LoadFor loadFor = LoadFor::Programming;

// The system's questions about a map, answered as a script needs: a map of another type's
// fuse count is refused, never switched to; the checksum question is the terminal's (or, for
// show and test, which program nothing, a warning).
int RefuseOtherType(HWND, const MapReport&) {
    return IDCANCEL;
}
int TakeChecksumWithAWarning(HWND, uint16_t, uint16_t) {
    return IDOK;
}
void KeepWarnings(HWND, const MapReport&) {}

// Where the reader stopped, as line, column, the line's text and a caret under it: check's
// result on standard output, every other command's error on standard error.
void ReportJEDECError(HWND dlg, const std::string& name) {
    const engine::ControlState* editor = engine::Control(dlg, kEditor);
    std::fputs(ErrorPlace(name, editor->text, mapreport.position).c_str(),
               loadFor == LoadFor::Check ? stdout : stderr);
}

bool LoadFile(HWND dlg, const InputFile& input) {
    mapface = MapFace{RefuseOtherType,
                      loadFor == LoadFor::Logic ? TakeChecksumWithAWarning
                                                : kWindowMapFace.askChecksum,
                      KeepWarnings};
    mapreport = MapReport{};
    run->file.path = input.path;
    run->file.save = false;
    engine::UserClick(dlg, kCmdLoadJEDEC);
    run->file.path.clear();
    if (run->Halted() && mapreport.refusal == kMapAccepted) return false; // no file read
    switch (mapreport.refusal) {
    case kMapAccepted:
        if (loadFor == LoadFor::Programming && !mapreport.warnings.empty())
            std::fputs(WarningLines(input.name, EditorText(dlg), mapreport).c_str(), stderr);
        return !run->Halted();
    case kMapSyntax:
    case kMapChecksum:
    case kMapNulByte:
    case kMapCutShort:
        ReportJEDECError(dlg, input.name);
        break;
    default:
        break;
    }
    const std::string sentence = RefusalSentence(input.name, mapreport);
    if (!sentence.empty()) Note(sentence);
    run->Fail();
    return false;
}

bool SelectPort(HWND dlg, int port) {
    const engine::ControlState* list = engine::Control(dlg, kPortList);
    std::string present;
    for (const auto& item : list->items)
        present += (present.empty() ? "" : ", ") + item.first;
    if (list->items.empty()) {
        Note("the kernel lists no parallel port: modprobe parport_pc ppdev; to try without "
             "hardware use --virtual TYPE");
        run->Fail();
        return false;
    }
    if (port == 0) {
        engine::UserSelect(dlg, kPortList, 0);
    } else if (!engine::UserSelectData(dlg, kPortList, port - 1)) {
        Note("LPT" + std::to_string(port) + " is not present (ports: " + present + ")");
        run->Fail();
        return false;
    }
    return !run->Halted();
}

// The pulse widths the command's parameter dialog will offer, learnt by opening it once
// before anything touches the board; --pulse must be one of them.
bool PulseIsOffered(HWND dlg, const Options& o) {
    const int mode = run->command.mode;
    if (!o.pulse || mode < 0) return true;
    run->pulses.probing = true;
    ConfirmParameters(dlg, mode);
    run->pulses.probing = false;
    std::string offered;
    for (int width : run->pulses.offered) {
        if (width == *o.pulse) return true;
        offered += " " + std::to_string(width);
    }
    const char* operation = caption[mode];
    Note("--pulse " + o.pulseText + ": not offered by " + operation + "; " + run->pulses.label +
         " offers" + offered + " (ms)");
    run->Usage();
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
    run->file.path = path;
    run->file.save = true;
    run->file.kept = false;
    engine::UserClick(dlg, kCmdSaveJEDEC);
    run->file.path.clear();
    if (run->file.kept) {
        Note(name + " is kept as it was: nothing was saved");
        run->Stop();
    } else if (run->Declining()) {
        ExplainSaveFailure(name);
    }
    return !run->Halted();
}

// read -: Save JEDEC writes the framed file straight to standard output, so that its bytes are
// exactly those of `read FILE`.
void SaveToStandardOutput(HWND dlg) {
    std::fflush(stdout);
    RedirectNextCreate(STDOUT_FILENO);
    run->file.standardOutput = true;
    Save(dlg, "-", "standard output");
    run->file.standardOutput = false;
    RedirectNextCreate(-1);
}

void PrintEditorText(HWND dlg) {
    const std::string text = EditorText(dlg);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\r\n", stdout);
    StandardOutputFailed();
}

void PrintSignature() {
    const auto& pes = run->signature;
    std::string bytes, labels;
    for (std::size_t k = 0; k < pes.shown.size(); ++k) {
        labels += " " + pes.labels[k];
        bytes += " " + pes.shown[k];
    }
    std::printf("PES:%s\n    %s\n%s\n", bytes.c_str(), labels.c_str(), pes.summary.c_str());
    StandardOutputFailed();
}

// The signature check found no chip answering: the window's box, as a line.
void TellNoChip() {
    Tell(std::string(progname) + ": " + kNoChipAnswers + SignatureAddressingNote(gal));
    run->Fail();
}

// The system's outcome of a command that did not succeed: a failure the system has told, or
// the stop a question's answer made (told already, or said here when it went unsaid).
void Unsuccessful() {
    switch (result.outcome) {
    case Outcome::Cancelled:
        if (!run->Halted()) run->Stop();
        return;
    case Outcome::NoChip:
        TellNoChip();
        return;
    case Outcome::None:
        Note("the command ended without an outcome");
        [[fallthrough]];
    default:
        run->Fail();
    }
}

// Clicks the button of the command's operation, which runs through the parameter dialog;
// true when it ran, with a line that says so. Past a signature that names no type nothing
// tells whether the chip took the operation, so the line does not say done.
bool RunOperation(HWND dlg, int button, const std::string& step) {
    engine::UserClick(dlg, button);
    if (run->Halted()) return false;
    if (result.outcome != Outcome::Done && result.outcome != Outcome::Secured) {
        Unsuccessful();
        return false;
    }
    if (run->unknownSignature)
        Say(step + ": sent (" + run->confirmedPulse + ") to a chip whose signature names no " +
            "type: nothing shows whether it took it");
    else
        Say(step + ": done (" + run->confirmedPulse + ")");
    return true;
}

// Verify GAL, then what its result box does not say: which fuses differ, or that the chip
// is secured. A failed verify fails the command unless another attempt is to follow.
bool Verify(HWND dlg, bool lastAttempt = true) {
    engine::UserClick(dlg, kCmdVerifyGAL);
    if (run->Halted()) return false;
    if (result.outcome == Outcome::NoChip) {
        TellNoChip();
        return false;
    }
    if (result.outcome != Outcome::VerifyOk && result.outcome != Outcome::VerifyFailed) {
        Note("Verify GAL ended without comparing the chip with the map");
        run->Fail();
        return false;
    }
    if (!MapFitsTheType(*run)) return false;
    if (run->options.json)
        PrintVerifyJson(CommandFileName(),
                        result.pattern != kPatternNone && !run->unknownSignature);
    if (result.outcome == Outcome::VerifyOk) {
        Say(std::string(progname) + ": Verify ok.");
        return true;
    }
    Tell(std::string(progname) + ": Verify failed!");
    if (lastAttempt) run->Fail();
    // Right after a write the pattern says what kept the chip from taking the map; a verify of
    // its own has none (it mostly meets a chip that holds another map).
    const bool written = result.pattern != kPatternNone && !run->unknownSignature;
    char cause[512];
    ExplainVerifyPattern(static_cast<VerifyPattern>(result.pattern), cause, sizeof cause);
    if (LooksSecured(gal, backup)) {
        // This run's write set no security fuse (it waits for "Verify ok."): the zeros are
        // the board's or the chip's, and the cause line says which.
        if (!written) NoteSecuredChip();
        else Tell("the chip reads every fuse as 0, though the write set no security fuse");
        if (written) Tell(std::string("likely cause: ") + cause);
        return false;
    }
    if (ProgrammedFuses(gal, backup).empty()) Note("the chip is blank: every fuse reads 1");
    Tell(std::string("fuses that differ (file ") + galinfo[gal].name + " map vs chip):");
    for (const std::string& line :
         DifferenceReport(gal, result.differing, result.differences, fusemap, backup))
        Tell(line);
    if (written) Tell(std::string("likely cause: ") + cause);
    return false;
}

// Read GAL, refusing what a secured chip returns.
bool ReadChip(HWND dlg) {
    engine::UserClick(dlg, kCmdReadGAL);
    if (run->Halted()) return false;
    if (result.outcome != Outcome::Done || EditorText(dlg).empty()) {
        if (result.outcome == Outcome::Done) Note("Read GAL left no fuse map");
        Unsuccessful();
        if (!run->Declining()) run->Fail();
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
        run->detecting = true;
        int found = TestProperGAL(dlg) ? gal : 0;
        if (found) found = TestProperGAL(dlg) && gal == found ? found : 0;
        run->detecting = false;
        if (run->Halted()) return 0;
        std::string bytes;
        for (int k = 0; k < galinfo[family].pesbytes; ++k) {
            char two[4];
            std::snprintf(two, sizeof two, " %02X", pes[k]);
            bytes += two;
        }
        Detail(std::string("detect: with the addressing of the ") + galinfo[family].name +
               " the PES reads" + bytes + (found ? "" : ": no type"));
        // The signature check has read every addressing already, and no chip answered.
        if (found || nochip) return found;
    }
    return 0;
}

void RunCheck(HWND dlg, const InputFile& input, bool strict) {
    loadFor = LoadFor::Check;
    if (!LoadFile(dlg, input)) return;
    std::fputs(WarningLines(input.name, EditorText(dlg), mapreport).c_str(), stdout);
    // The verdict is a result like any other: quiet leaves it to the exit status.
    if (run->options.verbosity != Verbosity::Quiet) {
        std::printf("%s: accepted for %s\n", input.name.c_str(), galinfo[gal].name);
        StandardOutputFailed();
    }
    if (strict && !mapreport.warnings.empty()) {
        Note("--strict: " + std::to_string(mapreport.warnings.size()) + " warning(s)");
        run->Fail();
    }
}

void RunRead(HWND dlg, const std::string& file) {
    if (!ReadChip(dlg)) return;
    if (LooksSecured(gal, fusemap)) {
        NoteSecuredChip();
        run->Fail();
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

// write --retry: Verify GAL, and after each failed verify Erase GAL and Write GAL again, up
// to `retries` times; true once a verify passed. Every attempt is counted where it starts.
bool VerifyWithRetries(HWND dlg, int retries) {
    const std::string attempts = std::to_string(retries + 1);
    for (int attempt = 1;; ++attempt) {
        if (Verify(dlg, attempt > retries)) return true;
        if (attempt > retries || run->Halted()) return false;
        Say("write --retry: attempt " + std::to_string(attempt + 1) + " of " + attempts +
            ": Erase GAL, then Write GAL again");
        run->erasingForRetry = true;
        const bool erased = RunOperation(dlg, kCmdEraseGAL, "Erase GAL");
        run->erasingForRetry = false;
        run->deferSecurity = true;
        const bool written = erased && RunOperation(dlg, kCmdWriteGAL, "Write GAL");
        run->deferSecurity = false;
        if (!written) {
            if (!run->Halted()) run->Fail();
            return false;
        }
    }
}

void WriteMap(HWND dlg, const Options& o, const InputFile& input) {
    // A chip whose security fuse is set can never be verified: without a verify to come, the
    // fuse is programmed only when the user says so in so many words.
    if (o.noVerify && security && !o.securityWithoutVerify) {
        Note(input.name + " sets the security fuse, which --no-verify would program with no "
                          "verify before it: give --security-without-verify too to do so");
        run->Usage();
        return;
    }
    // With a verify to come, the security fuse waits for "Verify ok.": a chip whose fuse is
    // set could never be verified.
    run->deferSecurity = !o.noVerify;
    if (o.retry > 0) Say("write --retry: attempt 1 of " + std::to_string(o.retry + 1));
    const bool written = RunOperation(dlg, kCmdWriteGAL, "Write GAL");
    run->deferSecurity = false;
    if (!written || o.noVerify || !VerifyWithRetries(dlg, o.retry)) return;
    if (security && !RunOperation(dlg, kCmdSecurity, "SECURITY") && !run->Halted()) run->Stop();
}

void RunBlankCheck(HWND dlg) {
    if (!ReadChip(dlg)) return;
    if (run->options.json) PrintBlankCheckJson();
    const std::string programmed = ProgrammedFuses(gal, fusemap);
    if (programmed.empty()) {
        Say(std::string(galinfo[gal].name) + " is blank");
        return;
    }
    run->Fail();
    if (LooksSecured(gal, fusemap)) NoteSecuredChip();
    Tell(std::string(galinfo[gal].name) + " is not blank: programmed fuses: " + programmed);
}

void RunLogic(HWND dlg, const Options& o, const InputFile& file, const InputFile* map) {
    loadFor = LoadFor::Logic;
    if (!LoadFile(dlg, file)) return;
    const std::string fileText = EditorText(dlg);
    std::string mapText;
    if (map) {
        if (!LoadFile(dlg, *map)) return;
        mapText = EditorText(dlg);
    }
    logicStatus = RunLogicCommand(o, fileText, map ? &mapText : nullptr);
}

// detect, and read-pes without --type: the type that answers, selected; 0 having told why not.
int DetectType(HWND dlg, bool select) {
    const int found = Detect(dlg);
    if (run->Halted()) return 0;
    if (!found && nochip) {
        TellNoChip();
        return 0;
    }
    if (!found) {
        Note("no type answers: check that the chip sits in the socket the right way round "
             "and the board is powered; the signature may also be erased (ERASE ALL)");
        run->Fail();
        return 0;
    }
    if (select) engine::UserSelectData(dlg, kTypeList, found);
    return found;
}

void RunReadPES(HWND dlg, const Options& o) {
    if (!o.type && !DetectType(dlg, true)) return;
    // The signature check, then the signature editor shows the bytes and what they mean;
    // it is cancelled, so nothing is written.
    if (!TestProperGAL(dlg) || run->Halted()) {
        if (nochip) return TellNoChip();
        run->Stop();
        return;
    }
    run->signature.write = false;
    engine::UserClick(dlg, kCmdWritePES);
    if (run->Halted()) return;
    if (!o.json) return PrintSignature();
    PrintReadPesJson(run->signature.labels, run->signature.shown, run->signature.summary, o.type);
    StandardOutputFailed();
}

} // namespace

bool LoadCommandMap(HWND dlg, bool say) {
    if (!LoadFile(dlg, inputs[0])) return false;
    if (say) Say("Load JEDEC: " + inputs[0].name);
    return true;
}

void WriteLoadedMap(HWND dlg) {
    WriteMap(dlg, run->options, inputs[0]);
}

void VerifyLoadedMap(HWND dlg) {
    Verify(dlg);
}

Run* UseRun(Run* next) {
    Run* before = run;
    run = next;
    InstallResponders(*next);
    return before;
}

const std::string& CommandFileName() {
    return inputs[0].name;
}

int DetectAndSelectType(HWND dlg) {
    return DetectType(dlg, true);
}

namespace {

void RunCommand(HWND dlg, const Options& o, const InputFile* inputs) {
    const CommandInfo& c = run->command;
    switch (c.runner) {
    case Runner::Check:
        return RunCheck(dlg, inputs[0], o.strict);
    case Runner::Logic:
        return RunLogic(dlg, o, inputs[0], o.mapFile.empty() ? nullptr : &inputs[1]);
    case Runner::Read:
        return RunRead(dlg, o.args.empty() ? "" : o.args[0]);
    case Runner::Write:
    case Runner::Verify:
        return o.batch ? RunBatch(dlg, *run) : RunOneChip(dlg, *run);
    case Runner::Batch:
        return; // parsed into write's or verify's row
    case Runner::Report:
        return RunReport(dlg, *run);
    case Runner::BlankCheck:
        return RunBlankCheck(dlg);
    case Runner::Detect:
        if (const int found = DetectType(dlg, false)) {
            Say(std::string("detect: the chip answers as ") + galinfo[found].name);
            if (o.json)
                PrintDetectJson(found);
            else
                std::printf("%s\n", galinfo[found].name);
            StandardOutputFailed();
        }
        return;
    case Runner::ReadPES:
        return RunReadPES(dlg, o);
    case Runner::WritePES:
        run->signature.write = true;
        run->signature.bytes = o.args;
        RunOperation(dlg, c.button, c.step);
        return;
    case Runner::Operation:
        RunOperation(dlg, c.button, c.step);
        return;
    case Runner::Rest:
        return RunRest(dlg, run);
    case Runner::BoardTest:
        return RunBoardTest(dlg, run);
    case Runner::Build:
    case Runner::Diff:
    case Runner::Discovery:
        return; // run without the window (asm_command.cpp, list_command.cpp)
    }
}

void OnMainWindow(HWND dlg) {
    const Options& o = run->options;
    // A message while the window starts (a port that cannot be opened) ends the run here.
    if (!run->Halted() && PulseIsOffered(dlg, o) &&
        (!run->command.touchesPort || RestsTheSettingsPort(o) || SelectPort(dlg, o.port))) {
        if (o.type) engine::UserSelectData(dlg, kTypeList, o.type);
        RunCommand(dlg, o, inputs);
    }
    engine::UserClose(dlg);
    if (engine::Dialog(dlg) && !engine::Dialog(dlg)->ended) {
        Note("the main window did not close");
        run->Fail();
        EndDialog(dlg, 0);
    }
}

} // namespace

int RunSession(const Options& options) {
    Run thisRun(options);
    run = &thisRun;
    SetVerbosity(options.verbosity);
    if (options.info->readsFile && !options.args.empty()) {
        std::vector<std::string> names{options.args[0]};
        if (!options.mapFile.empty()) names.push_back(options.mapFile);
        if (names.size() == 2 && names[0] == "-" && names[1] == "-") {
            Note("standard input can be read only once: give FILE or --map OTHER as a file");
            return 2;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string refused;
            // write --as, verify --as: Load JEDEC reads the PAL dump's GAL map from memory.
            if (i == 0 && !options.asPal.empty()) {
                inputs[0].name = names[0];
                if (ConvertedMapFile(options, names[0], &inputs[0].path, &refused)) continue;
                Note(refused);
                return 1;
            }
            if (!PrepareInput(names[i], &inputs[i], &refused)) {
                Note(refused);
                return 1;
            }
        }
    }
    InstallResponders(thisRun);
    engine::SetDialogResponder(kMainDialog, OnMainWindow);
    WINMAIN(1, 0, "", SW_SHOW);
    const int status = thisRun.ExitStatus();
    run = nullptr;
    if (status != 0) return status;
    return logicStatus >= 0 ? logicStatus : 0;
}

} // namespace cli
