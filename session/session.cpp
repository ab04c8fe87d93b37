// The commands of the system, each from its checks to its Result: the setup (a port and a
// type), the map value, the signature check and the questions it asks, the pulse confirmed
// before VPP is raised, the operation, and what it came to. The device operations still work
// on the program-wide `gal`, `pes` and `fusemap`; the session sets them from what it holds
// before each command and takes up what the signature check changed (the type switched to,
// the signature read).
#include "session/session.h"

#include <cstring>

#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "jedec/jedec_reader.h"
#include "jedec/jedec_writer.h"
#include "notice/message.h"
#include "notice/question.h"
#include "ops/erase.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "ops/write_checks.h"
#include "platform/progress.h"
#include "programmer/protocol.h"
#include "programmer/signal.h"
#include "session/command_scope.h"
#include "session/pulse_question.h"

namespace {

// What the operation confirmed last came to: power-up records the confirmation it took up.
Outcome Ran() {
    if (portfailed) return OperationCancelled() ? Outcome::Cancelled : Outcome::PortLost;
    return writeorerase ? Outcome::Done : Outcome::Cancelled;
}

// The questions of detect and of a probe answer themselves; messages and progress still go
// to the face.
class SelfAnswering : public Asker {
  public:
    SelfAnswering(Asker& face, int unknown, int change)
        : face_(face), unknown_(unknown), change_(change) {}
    int Ask(Question question, const char* text, unsigned flags) override {
        if (question == Question::UnknownSignature) return unknown_;
        if (question == Question::ChangeType) return change_;
        return face_.Ask(question, text, flags);
    }
    int ConfirmPulse(const PulseQuestion&) override { return 0; }
    int Tell(const char* text, unsigned flags, bool sound) override {
        return face_.Tell(text, flags, sound);
    }
    void ShowType(GALTYPE) override {}
    void Progress(const char* operation, int row, int rows) override {
        face_.Progress(operation, row, rows);
    }

  private:
    Asker& face_;
    int unknown_, change_;
};

} // namespace

std::string OtherLayoutSentence(GALTYPE chip, GALTYPE map) {
    const std::string name = galinfo[chip].name;
    return "the chip answers as a " + name + ", whose fuse map is laid out unlike the " +
           galinfo[map].name + " map that was loaded: nothing was written; choose the type " +
           name + " (morvenix-cli: --type " + name + ") and a map for it";
}

void Session::SelectType(GALTYPE type) {
    gal = type;
    ::gal = type;
}

void Session::SetSignature(const unsigned char* bytes) {
    const size_t count = static_cast<size_t>(galinfo[gal].pesbytes);
    if (bytes != pes.data()) std::memcpy(pes.data(), bytes, count);
    if (bytes != ::pes) std::memcpy(::pes, pes.data(), count);
}

void Session::SelectPort(int index) {
    lpt = index;
    if (index >= 0) ::lpt = static_cast<int16_t>(index);
}

Outcome Session::Setup() {
    CommandScope scope(asker_);
    if (lpt < 0) {
        Message(owner_, "Select LPT port first", nullptr, MB_ICONEXCLAMATION);
        return Outcome::NoPort;
    }
    ::lpt = static_cast<int16_t>(lpt);
    ::gal = gal;
    if (gal == UNKNOWN) {
        Message(owner_, "Select a GAL type first", nullptr, MB_ICONEXCLAMATION);
        return Outcome::NoType;
    }
    return Outcome::None;
}

Result Session::Ended(Outcome outcome) {
    Result r;
    r.outcome = outcome;
    return r;
}

Result Session::LoadMapText(const std::string& text) {
    CommandScope scope(asker_);
    ::gal = gal;
    const bool usable = ReadMapAsking(owner_, text.c_str(), [this](int type) {
        SelectType(static_cast<GALTYPE>(type));
        asker_.ShowType(gal);
    });
    if (!usable) return Ended(Outcome::MapRefused);
    MapValue value;
    value.loaded = true;
    value.text = text;
    value.type = static_cast<GALTYPE>(mapreport.type);
    std::memcpy(value.fuses.data(), ::fusemap, kFuseMapSize);
    value.security = ::security;
    value.checksum = ::checksum;
    value.report = mapreport;
    fusemap = std::move(value);
    return Ended(Outcome::Done);
}

void Session::TellMapRefusal() {
    CommandScope scope(asker_);
    ShowMapRefusal(owner_);
}

Result Session::LoadMapFile(const std::string& path) {
    CommandScope scope(asker_);
    mapreport = MapReport{};
    const bool source = IsSourcePath(path);
    const JEDECFileText file = ReadJEDECFile(path.c_str(), source);
    loadedtext = file.text;
    mapreport.textLength = static_cast<int>(file.text.size());
    if (file.refusal == kMapUnreadable) {
        mapreport.refusal = kMapUnreadable;
        mapreport.reason = file.reason;
        Message(owner_, "Cannot read file", nullptr, MB_ICONEXCLAMATION);
        return Ended(Outcome::MapRefused);
    }
    std::string text = file.text;
    if (source) {
        std::string message;
        int position = 0;
        if (!TranslateSource(file.text, gal, &text, &message, &position)) {
            mapreport.refusal = kMapSyntax;
            mapreport.position = position;
            Message(owner_, "%s", nullptr, MB_ICONEXCLAMATION, message.c_str());
            return Ended(Outcome::MapRefused);
        }
        loadedtext = text;
    } else if (file.refusal == kMapNoText) {
        mapreport.refusal = kMapNoText;
        return Ended(Outcome::MapRefused);
    } else if (file.refusal != kMapAccepted) {
        mapreport.refusal = file.refusal;
        mapreport.position = file.position;
        TellMapRefusal();
        return Ended(Outcome::MapRefused);
    }
    const Result r = LoadMapText(text);
    if (r.outcome == Outcome::MapRefused) TellMapRefusal();
    return r;
}

bool Session::CheckWith(Asker& answering, Result* stop) {
    CommandScope scope(answering);
    ::gal = gal;
    unknownsignature = false;
    const bool proper = TestProperGAL(owner_);
    std::memcpy(pes.data(), ::pes, sizeof ::pes);
    if (!proper) {
        stop->outcome = portfailed ? Outcome::PortLost
                        : nochip   ? Outcome::NoChip
                                   : Outcome::Cancelled;
        return false;
    }
    unknownsignature = signaturetype == UNKNOWN;
    TakeUpParameters();
    return true;
}

void Session::TakeUpParameters() {
    vpp = ::vpp;
    progtime = ::progtime;
    erasetime = ::erasetime;
}

bool Session::Check(Result* stop) {
    const GALTYPE selected = gal;
    if (!CheckWith(asker_, stop)) return false;
    if (::gal != selected) {
        // The user took the type the signature names: the session works on it from now on.
        SelectType(::gal);
        asker_.ShowType(gal);
    }
    return true;
}

// After a switch to the type the signature names, the map is read again for that type: a
// map of another layout would program cells the chip has elsewhere, or not at all.
bool Session::MapFitsTheChip(Result* stop) {
    if (fusemap.type == gal) return true;
    MapReport report;
    ReadMapText(fusemap.text.c_str(), gal, &report);
    const bool counted = !report.fuseCountDec.empty() && report.fuseCountDec != "0";
    if (report.refusal == kMapAccepted &&
        (counted || galinfo[fusemap.type].fuses == galinfo[gal].fuses)) {
        std::memcpy(fusemap.fuses.data(), ::fusemap, kFuseMapSize);
        fusemap.security = ::security;
        fusemap.checksum = ::checksum;
        fusemap.type = gal;
        fusemap.report = report;
        return true;
    }
    const std::string sentence = OtherLayoutSentence(gal, fusemap.type);
    asker_.Tell(sentence.c_str(), MB_ICONEXCLAMATION | MB_OK, true);
    stop->outcome = Outcome::OtherLayout;
    return false;
}

bool Session::Confirm(int mode) {
    if (!ConfirmPulse(asker_, mode)) return false;
    TakeUpParameters();
    return true;
}

Outcome Session::Operate(int mode, void (*operation)(HWND wnd, int type)) {
    writeorerase = 0;
    if (!Confirm(mode)) return Outcome::Cancelled;
    operation(owner_, gal);
    confirmedmode = -1; // a confirmation is for the operation it was asked for only
    return Ran();
}

Result Session::ReadGAL() {
    CommandScope scope(asker_);
    Result r;
    if (const Outcome missing = Setup(); missing != Outcome::None) return Ended(missing);
    if (!Check(&r)) return r;
    ::ReadGAL(owner_, ::fusemap);
    // A port lost while reading has been told; the map value stays as it was.
    if (portfailed) return Ended(Outcome::PortLost);
    FormatJEDEC(gal, ::fusemap, galbuffer);
    MapValue value;
    value.loaded = true;
    value.text = galbuffer;
    value.type = gal;
    std::memcpy(value.fuses.data(), ::fusemap, kFuseMapSize);
    fusemap = std::move(value);
    return Ended(Outcome::Done);
}

Result Session::WriteGAL(SecurityStep step) {
    CommandScope scope(asker_);
    Result r;
    if (const Outcome missing = Setup(); missing != Outcome::None) return Ended(missing);
    if (!fusemap.loaded) return Ended(Outcome::NoMap);
    if (!Check(&r) || !MapFitsTheChip(&r)) return r;
    if (!RowLinesKeepTheSignatureRow(owner_))
        return Ended(portfailed ? Outcome::PortLost : Outcome::None);
    std::memcpy(::fusemap, fusemap.fuses.data(), kFuseMapSize);
    ::security = fusemap.security;
    writeorerase = 0;
    NoteWriteAttempt();
    Outcome written = Outcome::Cancelled;
    if (Confirm(kModeWriteGAL)) {
        ::WriteGAL(owner_, fusemap.fuses.data());
        confirmedmode = -1;
        written = Ran();
    }
    // Asked whatever became of the write, also when it was cancelled at the pulse, but not
    // when the port was lost in it.
    if (step == SecurityStep::Ask && fusemap.security && !portfailed &&
        Ask(owner_, Question::Security) == IDYES) {
        const Outcome secured = Operate(kModeBurnSecurity, BurnSecurity);
        if (written == Outcome::Done && secured != Outcome::Cancelled)
            return Ended(secured == Outcome::Done ? Outcome::Secured : secured);
    }
    return Ended(written);
}

Result Session::VerifyGAL() {
    CommandScope scope(asker_);
    Result r;
    if (const Outcome missing = Setup(); missing != Outcome::None) return Ended(missing);
    if (!fusemap.loaded) return Ended(Outcome::NoMap);
    if (!Check(&r) || !MapFitsTheChip(&r)) return r;
    std::memcpy(::fusemap, fusemap.fuses.data(), kFuseMapSize);
    ::security = fusemap.security;
    ::ReadGAL(owner_, backup.data());
    std::memcpy(::backup, backup.data(), kFuseMapSize);
    if (portfailed) return Ended(Outcome::PortLost);
    r.pattern = ClassifyVerifyAttempt(gal, fusemap.fuses.data(), backup.data());
    for (int i = 0; i < galinfo[gal].fuses; i++)
        if (backup[i] != fusemap.fuses[i]) r.differing.push_back(static_cast<int16_t>(i));
    r.outcome = r.differing.empty() ? Outcome::VerifyOk : Outcome::VerifyFailed;
    if (r.pattern != kPatternNone) {
        char cause[512];
        ExplainVerifyPattern(r.pattern, cause, sizeof cause);
        r.cause = cause;
    }
    return r;
}

Result Session::EraseGAL() {
    CommandScope scope(asker_);
    Result r;
    if (const Outcome missing = Setup(); missing != Outcome::None) return Ended(missing);
    if (!Check(&r)) return r;
    if ((pes[1] & 0x80) && Ask(owner_, Question::EraseMaster) != IDYES)
        return Ended(Outcome::Cancelled);
    return Ended(Operate(kModeEraseGAL, ::EraseGAL));
}

Result Session::EraseAll() {
    CommandScope scope(asker_);
    Result r;
    if (const Outcome missing = Setup(); missing != Outcome::None) return Ended(missing);
    if (!Check(&r)) return r;
    if (Ask(owner_, Question::EraseAll) != IDYES) return Ended(Outcome::Cancelled);
    return Ended(Operate(kModeEraseAll, EraseWholeGAL));
}

Result Session::Security() {
    CommandScope scope(asker_);
    Result r;
    if (const Outcome missing = Setup(); missing != Outcome::None) return Ended(missing);
    if (!Check(&r)) return r;
    if (Ask(owner_, Question::Security) != IDYES) return Ended(Outcome::Cancelled);
    return Ended(Operate(kModeBurnSecurity, BurnSecurity));
}

Result Session::ReadPES() {
    CommandScope scope(asker_);
    Result r;
    if (const Outcome missing = Setup(); missing != Outcome::None) return Ended(missing);
    if (!Check(&r)) return r;
    return Ended(Outcome::Done);
}

Result Session::CheckSignature() {
    CommandScope scope(asker_);
    Result r;
    if (!Check(&r)) return r;
    return Ended(Outcome::Done);
}

Result Session::WritePES(const unsigned char* bytes) {
    CommandScope scope(asker_);
    ::gal = gal;
    SetSignature(bytes);
    // A socket where no chip answers gets no VPP, unless the person goes on (an erased
    // signature reads so too).
    if (!SocketAnswersBeforeWritePES(owner_))
        return Ended(portfailed ? Outcome::PortLost : Outcome::Cancelled);
    writeorerase = 0;
    if (!Confirm(kModeWritePES)) return Ended(Outcome::Cancelled);
    ::WritePES(owner_, pes.data());
    confirmedmode = -1;
    const Outcome written = Ran();
    if (written == Outcome::Done && !SignatureReadsAsWritten(owner_))
        return Ended(portfailed ? Outcome::PortLost : Outcome::None);
    return Ended(written);
}

Detection Session::Detect() {
    CommandScope scope(asker_);
    Detection d;
    const GALTYPE selected = gal;
    // Unknown: try the next family's addressing; another type: that type is the answer.
    SelfAnswering answers(asker_, IDNO, IDYES);
    for (const GALTYPE family : {GAL16V8, GAL22V10, ATF22V10C}) {
        SelectType(family);
        Result stop;
        GALTYPE found = CheckWith(answers, &stop) ? ::gal : UNKNOWN;
        // Confirmed with its own addressing: another family's row read as a signature could
        // look like one by chance.
        if (found != UNKNOWN) {
            SelectType(found);
            if (!CheckWith(answers, &stop) || ::gal != found) found = UNKNOWN;
        }
        if (portfailed) {
            d.result.outcome = Outcome::PortLost;
            break;
        }
        d.reads.push_back({family, std::vector<uint8_t>(pes.begin(), pes.begin() + galinfo[family].pesbytes),
                           found != UNKNOWN});
        d.found = found;
        // The signature check has read every addressing already, and no chip answered.
        if (found != UNKNOWN || nochip) break;
    }
    if (d.found != UNKNOWN) {
        SelectType(d.found);
        d.result.outcome = Outcome::Done;
    } else {
        SelectType(selected);
        if (d.result.outcome == Outcome::None)
            d.result.outcome = nochip ? Outcome::NoChip : Outcome::Cancelled;
    }
    return d;
}

Result Session::Probe() {
    CommandScope scope(asker_);
    Result r;
    if (const Outcome missing = Setup(); missing != Outcome::None) return Ended(missing);
    SelfAnswering looks(asker_, IDCANCEL, IDCANCEL);
    if (!CheckWith(looks, &r)) return r;
    return Ended(Outcome::Done);
}
