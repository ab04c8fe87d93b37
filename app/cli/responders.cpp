// The responders that stand in for a person at the terminal: message boxes are printed and
// their questions answered (--yes, --no, --accept-checksum or the terminal); the file dialogs
// take the path of the command line; the parameter dialog and the signature editor are filled
// from the options. The dialogs themselves decide everything: a responder only reads, types,
// selects and clicks, and notes in the outcome record what kind of box or dialog it met.
#include <climits>
#include <filesystem>
#include <string>

#include "app/cli/map_report.h"
#include "app/cli/outcome.h"
#include "app/cli/terminal.h"
#include "device/device.h"
#include "device/globals.h"
#include "notice/program.h"
#include "platform/commdlg.h"
#include "platform/engine.h"
#include "platform/windef.h"
#include "ui/resources.h"

namespace cli {

Outcome outcome;

namespace {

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
int OnChecksumQuestion(const std::string& line) {
    const Options& o = *outcome.options;
    if (outcome.Declining()) return IDCANCEL; // the command is stopping already
    if (o.acceptChecksum) {
        Say(line + " [o]k/[c]ancel o  (--accept-checksum)");
        return IDOK;
    }
    // Load JEDEC, Write GAL and Verify GAL each check the same text; one answer is enough.
    if (line == outcome.checksumAccepted) {
        Say(line + " [o]k/[c]ancel o  (answered above)");
        return IDOK;
    }
    Reply reply = Reply::Refused;
    if (o.answer == Answer::Ask)
        reply = Ask(o.answer, line, "oc");
    else
        Tell(line);
    if (reply == Reply::Yes) {
        outcome.checksumAccepted = line;
        return IDOK;
    }
    if (reply == Reply::Refused)
        Note("the map's fuse checksum does not match its fuses: check the file, or give "
             "--accept-checksum to take the map as it is");
    outcome.failed = true;
    return IDCANCEL;
}

int OnMessageBox(const engine::MessageBoxCall& call) {
    const std::string line = (call.caption.empty() ? progname : call.caption) + ": " + call.text;
    const UINT buttons = call.flags & MB_TYPEMASK;
    const UINT icon = call.flags & MB_ICONMASK;
    if (buttons == MB_OK) {
        // A box without an icon is Verify GAL's result, which the command reads off the maps
        // and tells itself; every other OK box is an error.
        if (icon == 0) {
            outcome.compared = true;
        } else {
            Tell(line);
            outcome.failed = true;
        }
        return IDOK;
    }
    if (buttons == MB_OKCANCEL) return OnChecksumQuestion(line);
    if (outcome.closing && buttons == MB_YESNOCANCEL) {
        // The save question at exit: morvenix-cli never edits the text, and it saves only what
        // the command line names, so closing never saves.
        Detail(line + " [y]es/[n]o/[c]ancel n  (morvenix-cli saves only the file a command "
                      "names)");
        return IDNO;
    }
    if (outcome.detecting) {
        // Unknown: try the next family's addressing. Another type: take it, it is the answer.
        Detail(line + (buttons == MB_YESNO ? " -> n  (detect)" : " -> y  (detect)"));
        return buttons == MB_YESNO ? IDNO : IDYES;
    }
    if (outcome.deferSecurity && buttons == MB_YESNO && icon == MB_ICONEXCLAMATION) {
        outcome.securityDeferred = true;
        Detail(line + " -> later: SECURITY after \"Verify ok.\"");
        return IDNO;
    }
    // The only Yes/No question with the question mark: "Unknown or illegal PES, continue?".
    if (buttons == MB_YESNO && icon == MB_ICONQUESTION) outcome.unknownSignature = true;
    const char* choices = buttons == MB_YESNO ? "yn" : "ync";
    Reply reply;
    if (outcome.Declining()) {
        reply = buttons == MB_YESNO ? Reply::No : Reply::Cancel;
        Detail(line + " -> " + (reply == Reply::No ? "n" : "c") + "  (stopping)");
    } else {
        reply = Ask(outcome.options->answer, line, choices);
    }
    switch (reply) {
    case Reply::Yes:
        return IDYES;
    case Reply::No:
        // In a Yes/No/Cancel question No goes on another way; Cancel is the stop.
        if (buttons != MB_YESNOCANCEL) outcome.stopped = true;
        return IDNO;
    case Reply::Refused:
        outcome.failed = true;
        [[fallthrough]];
    case Reply::Cancel:
        outcome.stopped = true;
        return buttons == MB_YESNO ? IDNO : IDCANCEL;
    }
    return IDCANCEL;
}

// The name is answered in double quotes, so that the dialog takes it exactly as the command
// line gave it and adds no default extension.
std::optional<std::string> OnFileDialog(const engine::FileDialogCall& call) {
    namespace fs = std::filesystem;
    if (outcome.filePath.empty() || call.save != outcome.fileSave) {
        Note("unexpected file dialog \"" + call.title + "\", cancelled");
        outcome.failed = true;
        return std::nullopt;
    }
    const std::string path = outcome.filePath;
    outcome.filePath.clear();
    std::error_code ec;
    // Below a working directory deeper than PATH_MAX only the relative name reaches the file.
    fs::path full = fs::absolute(path, ec);
    if (full.native().size() >= PATH_MAX) full = path;
    if ((call.settings.Flags & OFN_FILEMUSTEXIST) && !fs::is_regular_file(full, ec)) {
        Note(path + ": no such file");
        outcome.failed = true;
        return std::nullopt;
    }
    const fs::path dir = full.has_parent_path() ? full.parent_path() : fs::path(".");
    if ((call.settings.Flags & OFN_PATHMUSTEXIST) && !fs::is_directory(dir, ec)) {
        Note(path + ": no such directory " + dir.string());
        outcome.failed = true;
        return std::nullopt;
    }
    return "\"" + full.string() + "\"";
}

} // namespace

bool MapFitsTheType() {
    const Options& o = *outcome.options;
    const bool mapLoaded = o.command == "write" || o.command == "verify";
    if (!mapLoaded || !o.type || SameFuseLayout(gal, o.type)) return true;
    Note(std::string("the chip answers as a ") + galinfo[gal].name + ", whose fuse map is laid " +
         "out unlike the " + galinfo[o.type].name + " map that was loaded: give --type " +
         galinfo[gal].name + " and a map for it");
    outcome.failed = true;
    return false;
}

namespace {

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
    const std::string label = TextOf(dlg, 99);
    const engine::ControlState* list = engine::Control(dlg, kProgramPulseList);
    if (outcome.preflight) {
        outcome.pulseLabel = label;
        outcome.offered.clear();
        for (const auto& item : list->items)
            outcome.offered.push_back(static_cast<int>(item.second));
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    Detail(std::string(progname) + ": " + title);
    for (int id : {kProgramDeviceLine, kProgramSignatureLine, kProgramParameterLine})
        Detail("  " + TextOf(dlg, id));
    if (outcome.Declining()) {
        Detail("  Cancel  (stopping)");
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    if (outcome.options->pulse) {
        const int pulse = *outcome.options->pulse;
        if (!engine::UserSelectData(dlg, kProgramPulseList, pulse)) {
            Note("--pulse " + std::to_string(pulse) + ": not offered by " + title + "; " + label +
                 " offers" + Offered(list) + " (ms)");
            outcome.usage = true;
            engine::UserClick(dlg, IDCANCEL);
            return;
        }
    }
    if (list->selection < 0) {
        // OK would only answer "Select ... first" again and again.
        Note("no " + label + " is preselected (the signature's value is not in the list); " +
             "choose one with --pulse:" + Offered(list) + " (ms)");
        outcome.failed = true;
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    if (!MapFitsTheType()) {
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    const std::string value = std::to_string(list->items[list->selection].second);
    Detail("  " + label + ": " + value + " ms");
    const std::string question =
        std::string(progname) + ": " + title + " with " + label + " " + value + " ms?";
    // Going ahead by --yes is the step line the command prints afterwards; a No is said.
    Reply reply = Reply::Yes;
    if (outcome.options->answer == Answer::Yes)
        Detail(question + " [y]es/[n]o y  (--yes)");
    else
        reply = Ask(outcome.options->answer, question, "yn");
    if (reply == Reply::Yes) {
        engine::UserClick(dlg, IDOK);
        if (Ended(dlg)) {
            ++outcome.operations;
            outcome.lastPulse = label + " " + value + " ms";
            return;
        }
        Note(title + " did not take the pulse");
        outcome.failed = true;
    } else {
        outcome.stopped = true;
        if (reply == Reply::Refused) outcome.failed = true;
    }
    engine::UserClick(dlg, IDCANCEL);
}

// Template 2: read-pes reads what the editor shows and cancels; write-pes types the bytes
// field by field. Ok is enabled only while every field is usable, so a field that leaves it
// disabled is the one the editor refuses.
void OnSignatureDialog(HWND dlg) {
    std::vector<int> fields;
    for (int i = 0; i < 12; ++i) {
        const engine::ControlState* edit = engine::Control(dlg, kSignatureFirstEdit + i);
        if (edit && edit->visible) fields.push_back(i);
    }
    outcome.pesLabels.clear();
    for (int i : fields)
        outcome.pesLabels.push_back(TextOf(dlg, 200 + i));
    auto shown = [&] {
        outcome.pesShown.clear();
        for (int i : fields)
            outcome.pesShown.push_back(TextOf(dlg, kSignatureFirstEdit + i));
        outcome.pesSummary = TextOf(dlg, kSignatureSummary);
    };
    if (!outcome.pesWrite || outcome.Declining()) {
        shown();
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    std::string labels;
    for (const std::string& l : outcome.pesLabels)
        labels += " " + l;
    if (outcome.pesBytes.size() != fields.size()) {
        Note(std::string("the signature of ") + galinfo[gal].name + " has " +
             std::to_string(fields.size()) + " bytes (" + labels.substr(1) + "); " +
             std::to_string(outcome.pesBytes.size()) + " given");
        outcome.usage = true;
        engine::UserClick(dlg, IDCANCEL);
        return;
    }
    for (std::size_t k = 0; k < fields.size(); ++k) {
        engine::UserType(dlg, kSignatureFirstEdit + fields[k], outcome.pesBytes[k]);
        const engine::ControlState* ok = engine::Control(dlg, IDOK);
        if (ok && !ok->enabled) {
            Note("signature byte " + outcome.pesLabels[k] + " \"" + outcome.pesBytes[k] +
                 "\" is not usable: the signature editor keeps Ok disabled");
            outcome.failed = true;
            engine::UserClick(dlg, IDCANCEL);
            return;
        }
    }
    shown();
    Detail(std::string(progname) + ": " + engine::Dialog(dlg)->caption);
    std::string bytes;
    for (const std::string& b : outcome.pesShown)
        bytes += " " + b;
    Detail(" " + labels);
    Detail(" " + bytes);
    Detail("  " + outcome.pesSummary);
    engine::UserClick(dlg, IDOK);
}

} // namespace

void InstallResponders() {
    engine::SetMessageBoxResponder(OnMessageBox);
    engine::SetFileDialogResponder(OnFileDialog);
    engine::SetDialogResponder(kProgramDialog, OnProgramDialog);
    engine::SetDialogResponder(kSignatureDialog, OnSignatureDialog);
    engine::SetUnansweredHandler([](const std::string& what) {
        Note("nothing answers " + what);
        outcome.failed = true;
    });
}

} // namespace cli
