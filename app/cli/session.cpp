// One run of morvenix-cli on the session: the ports and the type set up as the window starts
// up, then the command's steps (read the map once, Write GAL, Verify GAL, SECURITY; Read GAL,
// then save), each a command of the session that ends in a Result. It stops at the first
// result that reports a failure, as a person would, and says what the result does not: where
// a refused map went wrong, which fuses differ, what the likely cause is.
#include "app/cli/session.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/cli/board_test.h"
#include "app/cli/batch.h"
#include "app/cli/bench_run.h"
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
#include "asm/jedec_output.h"
#include "jedec/jedec_file.h"
#include "platform/files.h"
#include "platform/windef.h"
#include "port/interrupt.h"
#include "port/operation.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "session/command_scope.h"
#include "session/pulse_question.h"
#include "session/session.h"
#include "session/signature_text.h"
#include "programmer/port_settings.h"
#include "session/type_setting.h"

namespace cli {

using fusereport::DifferenceReport;
using fusereport::LooksSecured;
using fusereport::ProgrammedFuses;
using fusereport::kSecuredChip;
namespace {

// Standard input is read whole (up to far more than any JEDEC file) into an anonymous
// in-memory file, so that the session reads it like any other file.
constexpr std::size_t kStandardInputLimit = 1 << 20;

// A file of the command line: the name the user gave and the path the session reads.
struct InputFile {
    std::string name, path;
};

Run* run = nullptr;   // the run of this process, owned by RunSession (a batch's chip's own)
int logicStatus = -1; // show and test: the logic command's own status
InputFile inputs[2];  // the command's FILE (and test's --map OTHER)

Result last; // what the last device command of the steps came to
// What the step that decides the command came to (the verify of a write, the operation of
// erase), held against the command table's success when the run ends.
Outcome verdict = Outcome::None;

const char* const* kSignatureLabels = signaturelabels;

// A map of zeros after a signature the type does not know may be the wrong addressing.
void NoteSecuredChip() {
    if (!TheSession().unknownsignature) return Note(kSecuredChip);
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

// Standard input for "-"; a path that names no regular file is refused before anything is
// read. Everything else about the file is the session's to find when it reads it, once.
// `error` names the file as the user did.
bool PrepareInput(const std::string& arg, InputFile* input, std::string* error) {
    *input = InputFile{arg, arg};
    if (arg == "-") return ReadStandardInput(input, error);
    *error = RefuseNonRegularFile(arg);
    return error->empty();
}

// What the map is loaded for: check prints the reader's warnings as its result, show and test
// hear them from the logic layer; every other command is told them before it goes on.
enum class LoadFor { Programming, Check, Logic };
LoadFor loadFor = LoadFor::Programming;

// The file's map read into the session's map value. A refusal has been told by the session
// (as the window shows it); where the reader stopped follows as line, column, the line's text
// and a caret under it, then what to do.
bool LoadFile(const InputFile& input) {
    Session& session = TheSession();
    std::vector<std::string> held;
    HoldMessages(&held);
    session.LoadMapFile(input.path);
    HoldMessages(nullptr);
    // What the system said of the map stands where morvenix-cli has no sentence of its own
    // for it; a refusal it says better is only a detail.
    const bool placed = mapreport.refusal == kMapSyntax || mapreport.refusal == kMapChecksum ||
                        mapreport.refusal == kMapNulByte || mapreport.refusal == kMapCutShort;
    const bool refused = mapreport.refusal != kMapAccepted;
    const bool said = !RefusalSentence(input.name, mapreport).empty();
    for (const std::string& message : held) {
        if (refused && (said || (placed && message == "Error in JEDEC")))
            Detail(std::string(progname) + ": " + message);
        else
            Tell(std::string(progname) + ": " + message);
    }
    if (mapreport.refusal == kMapAccepted) {
        if (loadFor == LoadFor::Programming && !mapreport.warnings.empty())
            std::fputs(WarningLines(input.name, session.loadedtext, mapreport).c_str(), stderr);
        return !run->Halted();
    }
    // check's result on standard output, every other command's error on standard error.
    if (placed)
        std::fputs(ErrorPlace(input.name, session.loadedtext, mapreport.position).c_str(),
                   loadFor == LoadFor::Check ? stdout : stderr);
    const std::string sentence = RefusalSentence(input.name, mapreport);
    if (!sentence.empty()) Note(sentence);
    run->Fail();
    return false;
}

// The ports present, as the window's port list names them.
std::vector<int> PresentPorts(std::string* names) {
    std::vector<int> present;
    for (int i = 0; i < 3; ++i) {
        if (lptport[i] == 0) continue;
        present.push_back(i);
        char text[32];
        std::snprintf(text, sizeof text, "LPT%d: %04x", i + 1, static_cast<unsigned>(lptport[i]));
        *names += (names->empty() ? "" : ", ") + std::string(text);
    }
    return present;
}

bool SelectPort(int port) {
    std::string names;
    const std::vector<int> present = PresentPorts(&names);
    if (present.empty()) {
        Note("the kernel lists no parallel port: modprobe parport_pc ppdev; to try without "
             "hardware use --virtual TYPE");
        run->Fail();
        return false;
    }
    const int index = port == 0 ? present.front() : port - 1;
    if (std::find(present.begin(), present.end(), index) == present.end()) {
        Note("LPT" + std::to_string(port) + " is not present (ports: " + names + ")");
        run->Fail();
        return false;
    }
    TheSession().SelectPort(index);
    TurnOff(); // the board rests on the port chosen, as after a change of port in the window
    return !run->Halted();
}

// As the window starts: the port addresses and the port the settings name (or the first one
// present), the board powered down on it, and the type the settings name; then the command
// line's port and type.
bool SetUp(const Options& o) {
    if (!run->command.touchesPort) {
        TheSession().SelectType(o.type ? static_cast<GALTYPE>(o.type) : StoredType());
        return true;
    }
    ReadPortAddresses(0);
    std::string names;
    const std::vector<int> present = PresentPorts(&names);
    if (!present.empty() && std::find(present.begin(), present.end(), lpt) == present.end())
        lpt = static_cast<int16_t>(present.front());
    if (!present.empty()) TheSession().SelectPort(lpt);
    TurnOff(); // the board rests powered down even when no port is present
    TheSession().SelectType(o.type ? static_cast<GALTYPE>(o.type) : StoredType());
    if (run->Halted()) return false;
    return RestsTheSettingsPort(o) || SelectPort(o.port);
}

// The pulse widths the command's pulse confirmation will offer, known before anything touches
// the board; --pulse must be one of them.
bool PulseIsOffered(const Options& o) {
    const int mode = run->command.mode;
    if (!o.pulse || mode < 0) return true;
    const PulseQuestion question = PulseQuestionFor(mode);
    std::string offered;
    for (int width : question.offered) {
        if (width == *o.pulse) return true;
        offered += " " + std::to_string(width);
    }
    Note("--pulse " + o.pulseText + ": not offered by " + question.caption + "; " +
         question.label + " offers" + offered + " (ms)");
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
             " is not a directory, and the permissions)");
}

// The map value's text saved as a .jed file; a file that exists is replaced only after the
// question the window's save dialog asks too. `toStandardOutput`: the file is standard output.
bool Save(const std::string& path, const std::string& name, bool toStandardOutput = false) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Below a working directory deeper than PATH_MAX only the relative name reaches the file.
    fs::path full = fs::absolute(path, ec);
    if (full.native().size() >= PATH_MAX) full = path;
    const fs::path dir = full.has_parent_path() ? full.parent_path() : fs::path(".");
    if (!toStandardOutput && !fs::is_directory(dir, ec)) {
        Note(name + " was not saved: there is no directory " + dir.string());
        run->Fail();
        return false;
    }
    CommandScope scope(TerminalAsker());
    if (!toStandardOutput && fs::exists(full, ec) && !fs::is_directory(full, ec) &&
        Ask(0, Question::ReplaceFile, path.c_str()) != IDYES) {
        Note(name + " is kept as it was: nothing was saved");
        run->Stop();
        return false;
    }
    if (!WriteJEDECFile(0, full.c_str(), TheSession().fusemap.text)) ExplainSaveFailure(name);
    return !run->Halted();
}

// read -: the framed file goes straight to standard output, so that its bytes are exactly
// those of `read FILE`.
void SaveToStandardOutput() {
    std::fflush(stdout);
    RedirectNextCreate(STDOUT_FILENO);
    Save("-", "standard output", true);
    RedirectNextCreate(-1);
}

void PrintMapText() {
    const std::string& text = TheSession().fusemap.text;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputs("\r\n", stdout);
    StandardOutputFailed();
}

// The signature, the names of its bytes and what they mean, as the signature editor shows
// them.
void PrintSignature() {
    const std::array<unsigned char, 12>& pes = TheSession().pes;
    std::string bytes, labels;
    for (int k = 0; k < galinfo[gal].pesbytes; ++k) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", pes[k]);
        labels += std::string(" ") + kSignatureLabels[k];
        bytes += std::string(" ") + two;
    }
    std::printf("PES:%s\n    %s\n%s\n", bytes.c_str(), labels.c_str(), SignatureSummary().c_str());
    StandardOutputFailed();
}

// The signature check found no chip answering: the window's box, as a line.
void TellNoChip() {
    Tell(std::string(progname) + ": " + kNoChipAnswers + SignatureAddressingNote(gal));
    run->Fail();
}

// What a command came to when it did not succeed: a failure the system has told, or the stop
// a question's answer made (told already, or said here when it went unsaid).
void Unsuccessful(const Result& r) {
    switch (r.outcome) {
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

// A command of the session that raises VPP; true when it ran, with a line that says so. Past
// a signature that names no type nothing tells whether the chip took the operation, so the
// line does not say done.
bool RunOperation(const std::function<Result()>& command, const std::string& step) {
    last = command();
    if (run->Halted()) return false;
    if (last.outcome != Outcome::Done && last.outcome != Outcome::Secured) {
        Unsuccessful(last);
        return false;
    }
    if (TheSession().unknownsignature)
        Say(step + ": sent (" + run->confirmedPulse + ") to a chip whose signature names no " +
            "type: nothing shows whether it took it");
    else
        Say(step + ": done (" + run->confirmedPulse + ")");
    return true;
}

// Verify GAL, then what its result does not say: which fuses differ, or that the chip is
// secured. A failed verify fails the command unless another attempt is to follow.
std::optional<uint64_t> uesSerial; // what the last verify found in a numbered chip's UES

bool Verify(bool lastAttempt = true) {
    Session& session = TheSession();
    last = session.VerifyGAL();
    verdict = last.outcome;
    if (run->Halted()) return false;
    if (last.outcome == Outcome::NoChip) {
        TellNoChip();
        return false;
    }
    if (last.outcome != Outcome::VerifyOk && last.outcome != Outcome::VerifyFailed) {
        Note("Verify GAL ended without comparing the chip with the map");
        run->Fail();
        return false;
    }
    // A numbered chip verified without --serial: its UES holds its own number, the rest is
    // compared.
    uesSerial.reset();
    if (last.outcome == Outcome::VerifyFailed && run->command.runner == Runner::Verify &&
        !run->options.serial.given &&
        UesHoldsASerial(*run, session.fusemap, session.backup.data(), last.differing,
                        &uesSerial)) {
        last.outcome = verdict = Outcome::VerifyOk;
        last.differing.clear();
    }
    if (run->options.json)
        PrintVerifyJson(CommandFileName(), last.pattern != kPatternNone && !session.unknownsignature,
                        last, session.fusemap.fuses.data(), session.backup.data());
    if (last.outcome == Outcome::VerifyOk) {
        Say(std::string(progname) + ": Verify ok.");
        return true;
    }
    Tell(std::string(progname) + ": Verify failed!");
    if (lastAttempt) run->Fail();
    // Right after a write the pattern says what kept the chip from taking the map; a verify of
    // its own has none (it mostly meets a chip that holds another map).
    const bool written = last.pattern != kPatternNone && !session.unknownsignature;
    if (LooksSecured(gal, session.backup.data())) {
        // This run's write set no security fuse (it waits for "Verify ok."): the zeros are
        // the board's or the chip's, and the cause line says which.
        if (!written) NoteSecuredChip();
        else Tell("the chip reads every fuse as 0, though the write set no security fuse");
        if (written) Tell("likely cause: " + last.cause);
        return false;
    }
    if (ProgrammedFuses(gal, session.backup.data()).empty())
        Note("the chip is blank: every fuse reads 1");
    Tell(std::string("fuses that differ (file ") + galinfo[gal].name + " map vs chip):");
    for (const std::string& line :
         DifferenceReport(gal, last.differing.data(), static_cast<int>(last.differing.size()),
                          session.fusemap.fuses.data(), session.backup.data()))
        Tell(line);
    if (written) Tell("likely cause: " + last.cause);
    return false;
}

// Read GAL, refusing what a secured chip returns.
bool ReadChip() {
    last = TheSession().ReadGAL();
    verdict = last.outcome;
    if (run->Halted()) return false;
    if (last.outcome != Outcome::Done || TheSession().fusemap.text.empty()) {
        if (last.outcome == Outcome::Done) Note("Read GAL left no fuse map");
        Unsuccessful(last);
        if (!run->Declining()) run->Fail();
        return false;
    }
    return true;
}

void RunCheck(const InputFile& input, bool strict) {
    loadFor = LoadFor::Check;
    if (!LoadFile(input)) return;
    std::fputs(WarningLines(input.name, TheSession().loadedtext, mapreport).c_str(), stdout);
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

void RunRead(const std::string& file) {
    if (!ReadChip()) return;
    if (LooksSecured(gal, TheSession().fusemap.fuses.data())) {
        NoteSecuredChip();
        run->Fail();
        return;
    }
    if (file.empty()) {
        PrintMapText();
    } else if (file == "-") {
        SaveToStandardOutput();
    } else if (Save(file, file)) {
        Say("Save JEDEC: " + file);
    }
}

// write --retry: Verify GAL, and after each failed verify Erase GAL and Write GAL again, up
// to `retries` times; true once a verify passed. Every attempt is counted where it starts.
bool VerifyWithRetries(int retries) {
    Session& session = TheSession();
    const std::string attempts = std::to_string(retries + 1);
    for (int attempt = 1;; ++attempt) {
        if (Verify(attempt > retries)) return true;
        if (attempt > retries || run->Halted()) return false;
        Say("write --retry: attempt " + std::to_string(attempt + 1) + " of " + attempts +
            ": Erase GAL, then Write GAL again");
        const bool erased = RunOperation([&] { return session.EraseGAL(); }, "Erase GAL");
        const bool written =
            erased &&
            RunOperation([&] { return session.WriteGAL(SecurityStep::Later); }, "Write GAL");
        if (!written) {
            if (!run->Halted()) run->Fail();
            return false;
        }
    }
}

void WriteMap(const Options& o, const InputFile& input) {
    Session& session = TheSession();
    const bool secures = session.fusemap.security != 0;
    // A chip whose security fuse is set can never be verified: without a verify to come, the
    // fuse is programmed only when the user says so in so many words.
    if (o.noVerify && secures && !o.securityWithoutVerify) {
        Note(input.name + " sets the security fuse, which --no-verify would program with no "
                          "verify before it: give --security-without-verify too to do so");
        run->Usage();
        return;
    }
    // With a verify to come, the security fuse waits for "Verify ok.": a chip whose fuse is
    // set could never be verified.
    if (o.retry > 0) Say("write --retry: attempt 1 of " + std::to_string(o.retry + 1));
    const SecurityStep step = o.noVerify ? SecurityStep::Ask : SecurityStep::Later;
    const bool written = RunOperation([&] { return session.WriteGAL(step); }, "Write GAL");
    if (o.noVerify) verdict = last.outcome;
    if (!written || o.noVerify || !VerifyWithRetries(o.retry)) return;
    if (secures && !RunOperation([&] { return session.Security(); }, "SECURITY") &&
        !run->Halted())
        run->Stop();
}

void RunBlankCheck() {
    if (!ReadChip()) return;
    if (run->options.json) PrintBlankCheckJson(TheSession().fusemap.fuses.data());
    const std::string programmed = ProgrammedFuses(gal, TheSession().fusemap.fuses.data());
    if (programmed.empty()) {
        Say(std::string(galinfo[gal].name) + " is blank");
        return;
    }
    run->Fail();
    if (LooksSecured(gal, TheSession().fusemap.fuses.data())) NoteSecuredChip();
    Tell(std::string(galinfo[gal].name) + " is not blank: programmed fuses: " + programmed);
}

void RunLogic(const Options& o, const InputFile& file, const InputFile* map) {
    loadFor = LoadFor::Logic;
    if (!LoadFile(file)) return;
    const std::string fileText = TheSession().loadedtext;
    std::string mapText;
    if (map) {
        if (!LoadFile(*map)) return;
        mapText = TheSession().loadedtext;
    }
    logicStatus = RunLogicCommand(o, fileText, map ? &mapText : nullptr);
}

// detect, and read-pes without --type: the type that answers, selected; 0 having told why not.
int DetectType() {
    const Detection d = TheSession().Detect();
    for (const Detection::Read& read : d.reads) {
        const std::string bytes = HexBytes(read.pes.data(), read.pes.size());
        Detail(std::string("detect: with the addressing of the ") +
               galinfo[read.addressing].name + " the PES reads" + bytes +
               (read.named ? "" : ": no type"));
    }
    if (run->Halted()) return 0;
    if (d.found == UNKNOWN && d.result.outcome == Outcome::NoChip) {
        TellNoChip();
        return 0;
    }
    if (d.found == UNKNOWN) {
        Note("no type answers: check that the chip sits in the socket the right way round "
             "and the board is powered; the signature may also be erased (ERASE ALL)");
        run->Fail();
        return 0;
    }
    return d.found;
}

void RunReadPES(const Options& o) {
    if (!o.type && !DetectType()) return;
    // The signature check, then the signature shown as the signature editor shows it;
    // nothing is written.
    const Result r = TheSession().ReadPES();
    verdict = r.outcome;
    if (r.outcome != Outcome::Done || run->Halted()) {
        if (r.outcome == Outcome::NoChip) return TellNoChip();
        run->Stop();
        return;
    }
    if (!o.json) return PrintSignature();
    std::vector<std::string> labels, shown;
    for (int k = 0; k < galinfo[gal].pesbytes; ++k) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", TheSession().pes[k]);
        labels.push_back(kSignatureLabels[k]);
        shown.push_back(two);
    }
    PrintReadPesJson(labels, shown, SignatureSummary(), o.type);
    StandardOutputFailed();
}

// write-pes: the bytes taken as the signature editor takes them typed into its fields, then
// written.
void RunWritePES(const Options& o) {
    Session& session = TheSession();
    if (session.Setup() != Outcome::None) return;
    const int count = galinfo[gal].pesbytes;
    std::string labels;
    for (int k = 0; k < count; ++k)
        labels += std::string(" ") + kSignatureLabels[k];
    if (static_cast<int>(o.args.size()) != count) {
        Note(std::string("the signature of ") + galinfo[gal].name + " has " +
             std::to_string(count) + " bytes (" + labels.substr(1) + "); " +
             std::to_string(o.args.size()) + " given");
        run->Usage();
        return;
    }
    std::array<unsigned char, 12> bytes = session.pes;
    std::string shown;
    for (int k = 0; k < count; ++k) {
        const std::string& text = o.args[static_cast<size_t>(k)];
        const int value = SignatureByte(text.c_str());
        if (value < 0) {
            Note(std::string("signature byte ") + kSignatureLabels[k] + " \"" + text +
                 "\" is not usable: the signature editor keeps Ok disabled");
            run->Fail();
            return;
        }
        bytes[k] = static_cast<unsigned char>(value);
        shown += " " + text;
    }
    session.SetSignature(bytes.data());
    Detail(std::string(progname) + ": Write PES");
    Detail(" " + labels);
    Detail(" " + shown);
    Detail("  " + SignatureSummary());
    // As the signature editor's Ok: a signature that names no chip only after Yes.
    if (const std::string what = OddSignatureReading();
        !what.empty() && Ask(0, Question::OddSignature, what.c_str()) != IDYES) {
        if (!run->Halted()) run->Stop();
        return;
    }
    RunOperation([&] { return session.WritePES(session.pes.data()); }, "Write PES");
    verdict = last.outcome;
}

} // namespace

bool LoadCommandMap(HWND, bool say) {
    if (!LoadFile(inputs[0])) return false;
    if (say) Say("Load JEDEC: " + inputs[0].name);
    return true;
}

void WriteLoadedMap(HWND) {
    WriteMap(run->options, inputs[0]);
}

const std::optional<uint64_t>& SerialOfTheChipsUes() {
    return uesSerial;
}

void VerifyLoadedMap(HWND) {
    Verify();
}

Run* UseRun(Run* next) {
    Run* before = run;
    run = next;
    AnswerFor(next);
    return before;
}

const std::string& CommandFileName() {
    return inputs[0].name;
}

int DetectAndSelectType(HWND) {
    return DetectType();
}

const Result& LastResult() {
    return last;
}

void ClearLastResult() {
    last = Result{};
}

namespace {

void RunCommand(const Options& o, const InputFile* inputs) {
    Session& session = TheSession();
    const CommandInfo& c = run->command;
    switch (c.runner) {
    case Runner::Check:
        return RunCheck(inputs[0], o.strict);
    case Runner::Logic:
        return RunLogic(o, inputs[0], o.mapFile.empty() ? nullptr : &inputs[1]);
    case Runner::Read:
        return RunRead(o.args.empty() ? "" : o.args[0]);
    case Runner::Write:
    case Runner::Verify:
        return o.batch ? RunBatch(0, *run) : RunOneChip(0, *run);
    case Runner::Batch:
        return; // parsed into write's or verify's row
    case Runner::Report:
        return RunReport(0, *run);
    case Runner::BlankCheck:
        return RunBlankCheck();
    case Runner::Detect:
        if (const int found = DetectType()) {
            Say(std::string("detect: the chip answers as ") + galinfo[found].name);
            if (o.json)
                PrintDetectJson(found);
            else
                std::printf("%s\n", galinfo[found].name);
            StandardOutputFailed();
        }
        return;
    case Runner::ReadPES:
        return RunReadPES(o);
    case Runner::WritePES:
        return RunWritePES(o);
    case Runner::Operation:
        RunOperation(
            [&] {
                return c.mode == kModeEraseGAL ? session.EraseGAL()
                       : c.mode == kModeEraseAll ? session.EraseAll()
                                                 : session.Security();
            },
            c.step);
        verdict = last.outcome;
        return;
    case Runner::Rest:
        return RunRest(0, run);
    case Runner::BoardTest:
        return RunBoardTest(session, run);
    case Runner::Build:
    case Runner::Diff:
    case Runner::Discovery:
        return; // run without the session (asm_command.cpp, list_command.cpp)
    }
}

// The command table names each command's success; a write without a verify succeeds by its
// write, and the security fuse programmed with it counts as done.
void HoldTheVerdictAgainstTheTable(const Options& o) {
    const CommandInfo& c = run->command;
    if (run->Halted() || o.batch || c.succeeds == Outcome::None) return;
    const Outcome wanted = c.runner == Runner::Write && o.noVerify ? Outcome::Done : c.succeeds;
    if (verdict == wanted || (wanted == Outcome::Done && verdict == Outcome::Secured)) return;
    Note(std::string(c.name) + " ended without its success");
    run->Fail();
}

} // namespace

int RunSession(const Options& options) {
    Run thisRun(options);
    run = &thisRun;
    AnswerFor(&thisRun);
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
    // write, verify and batch take a design source too, assembled for the selected type.
    if (options.info->runner == Runner::Write || options.info->runner == Runner::Verify)
        InstallSourceTranslator(assembler::SourceToJEDEC);
    {
        // Every message and question of the run comes to the terminal's Asker, and the run is
        // one command on the port: real-time from its first access to its end, but while it
        // waits for a person (terminal.cpp).
        CommandScope scope(TerminalAsker());
        const PortCommand command;
        if (PulseIsOffered(options) && SetUp(options)) RunCommand(options, inputs);
        HoldTheVerdictAgainstTheTable(options);
    }
    const int status = thisRun.ExitStatus();
    run = nullptr;
    if (status != 0) return status;
    return logicStatus >= 0 ? logicStatus : 0;
}

} // namespace cli
