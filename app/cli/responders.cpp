// The responders that stand in for a person at the terminal. The system's questions come by
// name to the answerer, which answers each from the command line (--yes, --no,
// --unknown-signature, --accept-checksum) or the terminal; its outcomes come to the reporter,
// and the session reads them from the system's result. Every message box that still comes is
// then one of the system's error messages, printed as it stands. The file dialogs take the
// path of the command line; the parameter dialog and the signature editor are filled from the
// options. The dialogs themselves decide everything: a responder only reads, types, selects
// and clicks, and notes in the run what it met.
#include <climits>
#include <filesystem>
#include <string>

#include "app/common/map_report.h"
#include "app/cli/run.h"
#include "app/cli/terminal.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/map_reader.h"
#include "notice/program.h"
#include "notice/outcome.h"
#include "notice/question.h"
#include "ops/signature.h"
#include "ops/verify_explain.h"
#include "ops/write_checks.h"
#include "platform/commdlg.h"
#include "platform/engine.h"
#include "platform/windef.h"
#include "ui/resources.h"

namespace cli {

using fusereport::SameFuseLayout;

namespace {

Run* run = nullptr; // the run the responders answer for

std::string TextOf(HWND dlg, int id) {
    const engine::ControlState* control = engine::Control(dlg, id);
    return control ? control->text : std::string();
}

bool Ended(HWND dlg) {
    const engine::DialogState* state = engine::Dialog(dlg);
    return !state || state->ended;
}

// The checksum question is answered OK only by --accept-checksum or at the terminal: --yes
// is for going ahead, not for taking a map whose fuses do not match its own checksum.
int AnswerChecksum(const std::string& line) {
    const Options& o = run->options;
    if (run->Declining()) return IDCANCEL; // the command is stopping already
    if (o.acceptChecksum) {
        Say(line + " [o]k/[c]ancel o  (--accept-checksum)");
        return IDOK;
    }
    // Load JEDEC, Write GAL and Verify GAL each check the same text; one answer is enough.
    if (line == run->checksumAccepted) {
        Say(line + " [o]k/[c]ancel o  (answered above)");
        return IDOK;
    }
    // The question and what answers it, said once: Ask names the options when there is no
    // terminal to ask.
    Reply reply = Reply::Refused;
    if (o.answer == Answer::Ask)
        reply = Ask(o.answer, line, "oc", "--accept-checksum or --no");
    else
        Tell(line + ": the map's fuses do not match its checksum; check the file, or give "
                    "--accept-checksum to take the map as it is");
    if (reply == Reply::Yes) {
        run->checksumAccepted = line;
        return IDOK;
    }
    run->Fail();
    return IDCANCEL;
}

// Going on past a signature that names no type would program, erase or secure the chip with
// parameters taken from bytes that are no signature: only --unknown-signature or the person
// at the terminal says Yes to it, never --yes.
int AnswerUnknownSignature(const std::string& line) {
    const Options& o = run->options;
    if (run->Declining()) {
        Detail(line + " -> n  (stopping)");
        return IDNO;
    }
    Reply reply = Reply::Refused;
    if (o.unknownSignature) {
        Say(line + " [y]es/[n]o y  (--unknown-signature)");
        reply = Reply::Yes;
    } else if (o.answer == Answer::Yes) {
        Tell(line + " [y]es/[n]o n  (--yes does not answer this question)");
        std::string bytes;
        for (int k = 0; k < galinfo[gal].pesbytes; ++k) {
            char two[4];
            std::snprintf(two, sizeof two, " %02X", pes[k]);
            bytes += two;
        }
        Note(std::string("the signature (PES") + bytes + ") names no type: the chip may be of " +
             "another family than the " + galinfo[gal].name + " (try detect), not seated, or " +
             "its signature erased; or a line of the board is broken or stuck (run " +
             "board-test)" + SignatureAddressingNote(gal) +
             "; give --unknown-signature to go on all the same");
        if (const std::string hint = SignatureRestoreHint(pes); !hint.empty()) Note(hint);
    } else {
        reply = Ask(o.answer, line, "yn", "--unknown-signature or --no");
    }
    if (reply == Reply::Yes) {
        run->unknownSignature = true;
        return IDYES;
    }
    if (reply == Reply::Refused) run->Fail();
    run->Stop();
    return IDNO;
}

// The questions that --yes and --no answer.
int AnswerGoAhead(const std::string& line, unsigned flags) {
    const UINT buttons = flags & MB_TYPEMASK;
    const char* choices = buttons == MB_YESNO ? "yn" : "ync";
    Reply reply;
    if (run->Declining()) {
        reply = buttons == MB_YESNO ? Reply::No : Reply::Cancel;
        Detail(line + " -> " + (reply == Reply::No ? "n" : "c") + "  (stopping)");
    } else {
        reply = Ask(run->options.answer, line, choices);
    }
    switch (reply) {
    case Reply::Yes:
        return IDYES;
    case Reply::No:
        // In a Yes/No/Cancel question No goes on another way; Cancel is the stop.
        if (buttons != MB_YESNOCANCEL) run->Stop();
        return IDNO;
    case Reply::Refused:
        run->Fail();
        [[fallthrough]];
    case Reply::Cancel:
        run->Stop();
        return buttons == MB_YESNO ? IDNO : IDCANCEL;
    }
    return IDCANCEL;
}

int AnswerQuestion(HWND, Question question, const char* text, unsigned flags) {
    const std::string line = std::string(progname) + ": " + text;
    if (run->probingSocket && (question == Question::UnknownSignature ||
                               question == Question::ChangeType)) {
        Detail(line + " -> c  (batch: the chip is told, not switched to)");
        return IDCANCEL;
    }
    switch (question) {
    case Question::SaveChanges:
        // morvenix-cli never edits the text, and it saves only what the command line names,
        // so closing never saves.
        Detail(line + " [y]es/[n]o/[c]ancel n  (morvenix-cli saves only the file a command "
                      "names)");
        return IDNO;
    case Question::Checksum:
        return AnswerChecksum(line);
    case Question::MapType:
        // A map of another type's count is refused, never switched to: the command line named
        // the type (session.cpp's map face says why).
        Detail(line + " c  (--type names the type)");
        return IDCANCEL;
    case Question::UnknownSignature:
        // detect: try the next family's addressing.
        if (run->detecting) {
            Detail(line + " -> n  (detect)");
            return IDNO;
        }
        return AnswerUnknownSignature(line);
    case Question::ChangeType:
        // detect: another type is the answer.
        if (run->detecting) {
            Detail(line + " -> y  (detect)");
            return IDYES;
        }
        // read-pes only reads: the chip's own type is told and shown, nothing is asked.
        if (run->command.runner == Runner::ReadPES) {
            Note(std::string("the chip answers as a ") + galinfo[signaturetype].name +
                 ", not the --type " + galinfo[gal].name + ": its signature follows");
            return IDYES;
        }
        // A type of another family whose fuse map is laid out otherwise is another chip than
        // the one named: --yes does not switch to it, whatever the command.
        if (run->options.answer == Answer::Yes && !SameFuseLayout(gal, signaturetype) &&
            galinfo[gal].family != galinfo[signaturetype].family) {
            Tell(line + " c  (--yes does not switch to another family)");
            Note(std::string("the chip answers as a ") + galinfo[signaturetype].name +
                 ", whose fuse map is laid out unlike the " + galinfo[gal].name +
                 "'s: give --type " + galinfo[signaturetype].name + " to work on it");
            run->Fail();
            return IDCANCEL;
        }
        break;
    case Question::Security:
        if (run->deferSecurity) {
            Detail(line + " -> later: SECURITY after \"Verify ok.\"");
            return IDNO;
        }
        break;
    default:
        break;
    }
    return AnswerGoAhead(line, flags);
}

// The session reads every outcome from the system's result; nothing is shown for one.
void ReportOutcome(HWND, Outcome) {}

// Every question comes to the answerer, every outcome to the reporter: a box is one of the
// system's error messages.
int OnMessageBox(const engine::MessageBoxCall& call) {
    // Load JEDEC's refusal, and a Save JEDEC that failed, are told once, by the session, with
    // the file's name and the place or the reason (session.cpp); the box adds nothing to it.
    const bool saveFailed =
        call.text == "Can not create from file" || call.text == "Cannot write file";
    if ((call.text == "Error in JEDEC" && mapreport.refusal != kMapAccepted) ||
        (call.text == "Cannot read file" && mapreport.refusal == kMapUnreadable) ||
        (saveFailed && run->file.save)) {
        Detail(std::string(progname) + ": " + call.text);
        run->Fail();
        return IDOK;
    }
    Tell((call.caption.empty() ? progname : call.caption) + ": " + call.text);
    run->Fail();
    if ((call.flags & MB_TYPEMASK) == MB_OK) return IDOK;
    Note("a question that has no name, declined");
    return (call.flags & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
}

// The name is answered in double quotes, so that the dialog takes it exactly as the command
// line gave it and adds no default extension. A file that exists is replaced only after the
// question the window's save dialog asks too.
std::optional<std::string> OnFileDialog(const engine::FileDialogCall& call) {
    namespace fs = std::filesystem;
    if (run->file.path.empty() || call.save != run->file.save) {
        Note("unexpected file dialog \"" + call.title + "\", cancelled");
        run->Fail();
        return std::nullopt;
    }
    const std::string path = run->file.path;
    run->file.path.clear();
    std::error_code ec;
    // Below a working directory deeper than PATH_MAX only the relative name reaches the file.
    fs::path full = fs::absolute(path, ec);
    if (full.native().size() >= PATH_MAX) full = path;
    if ((call.settings.Flags & OFN_FILEMUSTEXIST) && !fs::is_regular_file(full, ec)) {
        Note(path + ": no such file");
        run->Fail();
        return std::nullopt;
    }
    const fs::path dir = full.has_parent_path() ? full.parent_path() : fs::path(".");
    if ((call.settings.Flags & OFN_PATHMUSTEXIST) && !fs::is_directory(dir, ec)) {
        // A save says why it was not made once, after the dialog (session.cpp).
        if (!call.save) Note(path + ": no such directory " + dir.string());
        run->Fail();
        return std::nullopt;
    }
    if (call.save && !run->file.standardOutput && fs::exists(full, ec) &&
        !fs::is_directory(full, ec) && Ask(0, Question::ReplaceFile, path.c_str()) != IDYES) {
        run->file.kept = true;
        return std::nullopt;
    }
    return "\"" + full.string() + "\"";
}

std::string Offered(const engine::ControlState* list) {
    std::string offered;
    for (const auto& item : list->items)
        offered += " " + item.first;
    return offered;
}

// Template 4: its three lines, the pulse chosen by --pulse or preselected, then the question
// whether to go ahead (the OK button carries the operation's name). Before a command touches
// the board it is opened once with nothing to confirm, to learn the widths it offers.
void OnProgramDialog(HWND dlg) {
    const std::string title = engine::Dialog(dlg)->caption;
    const std::string label = TextOf(dlg, kProgramPulseLabel);
    const engine::ControlState* list = engine::Control(dlg, kProgramPulseList);
    if (run->pulses.probing) {
        run->pulses.label = label;
        run->pulses.offered.clear();
        for (const auto& item : list->items)
            run->pulses.offered.push_back(static_cast<int>(item.second));
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    const Options& o = run->options;
    Detail(std::string(progname) + ": " + title);
    for (int id : {kProgramDeviceLine, kProgramSignatureLine, kProgramParameterLine})
        Detail("  " + TextOf(dlg, id));
    if (run->Declining()) {
        Detail("  Cancel  (stopping)");
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    if (o.pulse && !run->erasingForRetry &&
        !engine::UserSelectData(dlg, kProgramPulseList, *o.pulse)) {
        Note("--pulse " + o.pulseText + ": not offered by " + title + "; " + label + " offers" +
             Offered(list) + " (ms)");
        run->Usage();
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    if (list->selection < 0) {
        // OK would only answer "Select ... first" again and again.
        Note("no " + label + " is preselected (the signature's value is not in the list); " +
             "choose one with --pulse:" + Offered(list) + " (ms)");
        run->Fail();
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    if (!MapFitsTheType(*run)) {
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    const std::string value = std::to_string(list->items[list->selection].second);
    Detail("  " + label + ": " + value + " ms");
    const std::string question =
        std::string(progname) + ": " + title + " with " + label + " " + value + " ms?";
    // Going ahead by --yes is the step line the command prints afterwards; a No is said.
    Reply reply = Reply::Yes;
    if (o.answer == Answer::Yes)
        Detail(question + " [y]es/[n]o y  (--yes)");
    else
        reply = Ask(o.answer, question, "yn");
    if (reply == Reply::Yes) {
        engine::UserClick(dlg, IDOK);
        if (Ended(dlg)) {
            run->confirmedPulse = label + " " + value + " ms";
            return;
        }
        Note(title + " did not take the pulse");
        run->Fail();
    } else {
        run->Stop();
        if (reply == Reply::Refused) run->Fail();
    }
    engine::UserClick(dlg, IDCANCEL);
}

// Template 2: read-pes reads what the editor shows and cancels; write-pes types the bytes
// field by field. Ok is enabled only while every field is usable, so a field that leaves it
// disabled is the one the editor refuses.
void OnSignatureDialog(HWND dlg) {
    auto& pes = run->signature;
    std::vector<int> fields;
    for (int i = 0; i < kSignatureFields; ++i) {
        const engine::ControlState* edit = engine::Control(dlg, kSignatureFirstEdit + i);
        if (edit && edit->visible) fields.push_back(i);
    }
    pes.labels.clear();
    for (int i : fields)
        pes.labels.push_back(TextOf(dlg, kSignatureFirstLabel + i));
    auto shown = [&] {
        pes.shown.clear();
        for (int i : fields)
            pes.shown.push_back(TextOf(dlg, kSignatureFirstEdit + i));
        pes.summary = TextOf(dlg, kSignatureSummary);
    };
    if (!pes.write || run->Declining()) {
        shown();
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    std::string labels;
    for (const std::string& l : pes.labels)
        labels += " " + l;
    if (pes.bytes.size() != fields.size()) {
        Note(std::string("the signature of ") + galinfo[gal].name + " has " +
             std::to_string(fields.size()) + " bytes (" + labels.substr(1) + "); " +
             std::to_string(pes.bytes.size()) + " given");
        run->Usage();
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    for (std::size_t k = 0; k < fields.size(); ++k) {
        engine::UserType(dlg, kSignatureFirstEdit + fields[k], pes.bytes[k]);
        const engine::ControlState* ok = engine::Control(dlg, IDOK);
        if (ok && !ok->enabled) {
            Note("signature byte " + pes.labels[k] + " \"" + pes.bytes[k] +
                 "\" is not usable: the signature editor keeps Ok disabled");
            run->Fail();
            engine::UserClick(dlg, IDCANCEL);
            return;
        }
    }
    shown();
    Detail(std::string(progname) + ": " + engine::Dialog(dlg)->caption);
    std::string bytes;
    for (const std::string& b : pes.shown)
        bytes += " " + b;
    Detail(" " + labels);
    Detail(" " + bytes);
    Detail("  " + pes.summary);
    engine::UserClick(dlg, IDOK);
}

} // namespace

bool MapFitsTheType(Run& r) {
    const Options& o = r.options;
    const bool mapLoaded = r.command.runner == Runner::Write || r.command.runner == Runner::Verify;
    if (!mapLoaded || !o.type || SameFuseLayout(gal, o.type)) return true;
    Note(std::string("the chip answers as a ") + galinfo[gal].name + ", whose fuse map is laid " +
         "out unlike the " + galinfo[o.type].name + " map that was loaded: give --type " +
         galinfo[gal].name + " and a map for it");
    r.Fail();
    return false;
}

void InstallResponders(Run& r) {
    run = &r;
    answerer = AnswerQuestion;
    reporter = ReportOutcome;
    engine::SetMessageBoxResponder(OnMessageBox);
    engine::SetFileDialogResponder(OnFileDialog);
    engine::SetDialogResponder(kProgramDialog, OnProgramDialog);
    engine::SetDialogResponder(kSignatureDialog, OnSignatureDialog);
    engine::SetUnansweredHandler([](const std::string& what) {
        Note("nothing answers " + what);
        run->Fail();
    });
}

} // namespace cli
