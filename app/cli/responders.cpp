// morvenix-cli's Asker. The system's questions come by name and are answered from the command
// line (--yes, --no, --unknown-signature, --accept-checksum) or the terminal (board-test's
// only from the person, or a script of answers); the pulse
// confirmation prints the device, signature and parameter lines and takes --pulse or the
// width in force; every message of the system is printed as it stands and fails the run.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "app/common/map_report.h"
#include "app/cli/run.h"
#include "app/cli/terminal.h"
#include "device/device.h"
#include "device/globals.h"
#include "jedec/map_reader.h"
#include "notice/program.h"
#include "notice/question.h"
#include "ops/signature.h"
#include "ops/verify_explain.h"
#include "ops/write_checks.h"
#include "platform/windef.h"
#include "programmer/protocol.h"
#include "session/asker.h"
#include "session/command_scope.h"
#include "session/session.h"
#include "session/signature_text.h"

namespace cli {

using fusereport::SameFuseLayout;

namespace {

Run* run = nullptr; // the run the Asker answers for
std::vector<std::string>* held = nullptr; // the system's messages kept for morvenix-cli to judge

// The checksum question is answered OK only by --accept-checksum or at the terminal: --yes
// is for going ahead, not for taking a map whose fuses do not match its own checksum. show and
// test program nothing: for them the mismatch is the logic layer's warning.
int AnswerChecksum(const std::string& line) {
    const Options& o = run->options;
    if (run->command.runner == Runner::Logic) return IDOK;
    if (run->Declining()) return IDCANCEL; // the command is stopping already
    if (o.acceptChecksum) {
        Say(line + " [o]k/[c]ancel o  (--accept-checksum)");
        return IDOK;
    }
    // A batch reads the map once; a chip after it has the same answer.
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

std::string SignatureBytes() {
    return HexBytes(pes, static_cast<std::size_t>(galinfo[gal].pesbytes));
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
        Note(std::string("the signature (PES") + SignatureBytes() + ") names no type: the chip " +
             "may be of another family than the " + galinfo[gal].name + " (try detect), not " +
             "seated, or its signature erased; or a line of the board is broken or stuck (run " +
             "board-test)" + SignatureAddressingNote(gal) +
             "; give --unknown-signature to go on all the same");
        if (const std::string hint = SignatureRestoreHint(pes); !hint.empty()) Note(hint);
    } else {
        reply = Ask(o.answer, line, "yn", "--unknown-signature or --no");
    }
    if (reply == Reply::Yes) return IDYES;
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

// Whether the meter shows a state of board-test: y, n or q (IDYES, IDNO, IDCANCEL), from the
// person alone; the end of input is q. An answer that comes from a script is echoed, so that
// the record reads as a session at the terminal.
int AnswerMeter(const char* prompt) {
    if (run->Declining()) return IDCANCEL;
    for (;;) {
        std::fprintf(stderr, "%s [y]es/[n]o/[q]uit ", prompt);
        std::fflush(stderr);
        std::string line;
        if (!ReadInputLine(&line, true)) {
            std::fputs("\n", stderr);
            return IDCANCEL;
        }
        if (!isatty(STDIN_FILENO)) std::fprintf(stderr, "%s\n", line.c_str());
        std::string word;
        for (char c : line)
            if (!std::isspace(static_cast<unsigned char>(c)))
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (word == "y" || word == "yes") return IDYES;
        if (word == "n" || word == "no") return IDNO;
        if (word == "q" || word == "quit") return IDCANCEL;
        cli::Tell("answer y (the meter shows it), n (it does not) or q (stop the test)");
    }
}

std::string Offered(const PulseQuestion& q) {
    std::string offered;
    for (int width : q.offered)
        offered += " " + std::to_string(width);
    return offered;
}

class Terminal : public Asker {
  public:
    int Ask(Question question, const char* text, unsigned flags) override {
        if (question == Question::MeterShows) return AnswerMeter(text);
        const std::string line = std::string(progname) + ": " + text;
        switch (question) {
        case Question::Checksum:
            return AnswerChecksum(line);
        case Question::MapType:
            // A map of another type's count is refused, never switched to: the command line
            // names the type.
            Detail(line + " c  (--type names the type)");
            return IDCANCEL;
        case Question::UnknownSignature:
            return AnswerUnknownSignature(line);
        case Question::ChangeType:
            // read-pes only reads: the chip's own type is told and shown, nothing is asked.
            if (run->command.runner == Runner::ReadPES) {
                Note(std::string("the chip answers as a ") + galinfo[signaturetype].name +
                     ", not the --type " + galinfo[gal].name + ": its signature follows");
                return IDYES;
            }
            // A type of another family whose fuse map is laid out otherwise is another chip
            // than the one named: --yes does not switch to it, whatever the command.
            if (run->options.answer == Answer::Yes && !SameFuseLayout(gal, signaturetype) &&
                galinfo[gal].family != galinfo[signaturetype].family) {
                cli::Tell(line + " c  (--yes does not switch to another family)");
                Note(std::string("the chip answers as a ") + galinfo[signaturetype].name +
                     ", whose fuse map is laid out unlike the " + galinfo[gal].name +
                     "'s: give --type " + galinfo[signaturetype].name + " to work on it");
                run->Fail();
                return IDCANCEL;
            }
            break;
        default:
            break;
        }
        return AnswerGoAhead(line, flags);
    }

    // The three lines of the confirmation, the pulse chosen by --pulse (for the command's kind
    // of pulse: a write's --pulse is no erase pulse) or the one in force, then the question
    // whether to go ahead.
    int ConfirmPulse(const PulseQuestion& q) override {
        const Options& o = run->options;
        const std::string title = q.caption;
        Detail(std::string(progname) + ": " + title);
        for (const std::string* line : {&q.deviceLine, &q.signatureLine, &q.parameterLine})
            Detail("  " + *line);
        if (run->Declining()) {
            Detail("  Cancel  (stopping)");
            return 0;
        }
        const int mode = run->command.mode;
        const bool erases = mode == kModeEraseGAL || mode == kModeEraseAll;
        int chosen = q.selected >= 0 ? q.offered[static_cast<size_t>(q.selected)] : -1;
        if (o.pulse && q.erase == erases) {
            if (std::find(q.offered.begin(), q.offered.end(), *o.pulse) == q.offered.end()) {
                Note("--pulse " + o.pulseText + ": not offered by " + title + "; " + q.label +
                     " offers" + Offered(q) + " (ms)");
                run->Usage();
                return 0;
            }
            chosen = *o.pulse;
        }
        if (chosen < 0) {
            Note(std::string("no ") + q.label + " is preselected (the signature's value is not " +
                 "in the list); choose one with --pulse:" + Offered(q) + " (ms)");
            run->Fail();
            return 0;
        }
        const std::string value = std::to_string(chosen);
        Detail(std::string("  ") + q.label + ": " + value + " ms");
        const std::string question =
            std::string(progname) + ": " + title + " with " + q.label + " " + value + " ms?";
        // Going ahead by --yes is the step line the command prints afterwards; a No is said.
        Reply reply = Reply::Yes;
        if (o.answer == Answer::Yes)
            Detail(question + " [y]es/[n]o y  (--yes)");
        else
            reply = cli::Ask(o.answer, question, "yn");
        if (reply == Reply::Yes) {
            run->confirmedPulse = std::string(q.label) + " " + value + " ms";
            return chosen;
        }
        run->Stop();
        if (reply == Reply::Refused) run->Fail();
        return 0;
    }

    // Every question has come by name: a message is one of the system's errors.
    int Tell(const char* text, unsigned flags, bool) override {
        // A map's refusal and a save that failed are said once, by morvenix-cli, with the
        // file's name and the place or the reason (session.cpp); the box adds nothing to it.
        if (held && (flags & MB_TYPEMASK) == MB_OK) {
            held->push_back(text);
            run->Fail();
            return IDOK;
        }
        const std::string box = text;
        if (box == "Can not create from file" || box == "Cannot write file") {
            Detail(std::string(progname) + ": " + text);
            run->Fail();
            return IDOK;
        }
        cli::Tell(std::string(progname) + ": " + text);
        run->Fail();
        if ((flags & MB_TYPEMASK) == MB_OK) return IDOK;
        Note("a question that has no name, declined");
        return (flags & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    }

    void ShowType(GALTYPE type) override {
        Detail(std::string("the session works on the ") + galinfo[type].name + " now");
    }

    // The terminal's progress line, where the run draws one.
    void Progress(const char* operation, int row, int rows) override {
        ProgressOutsideTheSession(operation, row, rows);
    }
};

Terminal terminal;

} // namespace

Asker& TerminalAsker() {
    return terminal;
}

void HoldMessages(std::vector<std::string>* into) {
    held = into;
}

Run* AnswerFor(Run* next) {
    Run* before = run;
    run = next;
    return before;
}

Session& TheSession() {
    static Session session(terminal);
    return session;
}

} // namespace cli
