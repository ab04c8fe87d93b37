// The commands of the session on the emulated board, with a scripted Asker standing in for
// either face: the questions (the pulse confirmation too) asked in their order, the outcome
// each command ends in, nothing driven with VPP after a refusal or a No, the progress of the
// fuse-array loops, and a type switch after the signature that meets a map laid out for
// another family.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "board/chip.h"
#include "jedec/jedec_writer.h"
#include "session/pulse_question.h"
#include "session/session.h"
#include "tests/support/ops_support.h"

namespace {

const char* NameOf(Question q) {
    switch (q) {
    case Question::UnknownSignature: return "UnknownSignature";
    case Question::ChangeType: return "ChangeType";
    case Question::EraseMaster: return "EraseMaster";
    case Question::EraseAll: return "EraseAll";
    case Question::Security: return "Security";
    case Question::Checksum: return "Checksum";
    case Question::MapType: return "MapType";
    default: return "other";
    }
}

// Answers from a script (No once it runs out), confirms the width in force (or cancels), and
// notes everything it was asked or told, in order.
class ScriptedAsker : public Asker {
  public:
    std::deque<int> answers;
    bool cancelPulse = false;
    int pulse = 0; // the width to confirm, 0 for the one in force
    std::vector<std::string> heard;
    std::string progressOf;
    int lastRow = 0, lastRows = 0;

    int Ask(Question question, const char*, unsigned) override {
        heard.push_back(NameOf(question));
        if (answers.empty()) return IDNO;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    int ConfirmPulse(const PulseQuestion& q) override {
        heard.push_back(std::string("pulse ") + q.caption);
        if (cancelPulse) return 0;
        if (pulse) return pulse;
        return q.selected >= 0 ? q.offered[static_cast<size_t>(q.selected)] : q.offered.front();
    }
    int Tell(const char* text, unsigned, bool) override {
        heard.push_back(std::string("tell ") + text);
        return IDOK;
    }
    void ShowType(GALTYPE type) override { heard.push_back(std::string("type ") + galinfo[type].name); }
    void Progress(const char* operation, int row, int rows) override {
        if (operation == nullptr || rows == 0) return;
        progressOf = operation;
        lastRow = row;
        lastRows = rows;
    }
};

class SessionTest : public ops_test::OpsTest {
  protected:
    void Start(GALTYPE chip, GALTYPE selected) {
        Insert(chip);
        session_.SelectPort(0);
        session_.SelectType(selected);
        asker_.heard.clear();
    }
    // The JEDEC text of a map of `type` with every other array fuse programmed.
    static std::string MapText(GALTYPE type, bool security = false) {
        std::vector<char> map(kFuseMapSize, 1);
        for (int i = 0; i < galinfo[type].uesfuse; i += 2)
            map[static_cast<size_t>(i)] = 0;
        static char text[kGalBufferSize + 1];
        // The writer's checksum is taken from the working map.
        std::copy(map.begin(), map.end(), fusemap);
        FormatJEDEC(type, map.data(), text);
        std::string s = text;
        if (security) s.replace(s.find("*G0*"), 4, "*G1*");
        return s;
    }
    // The chip as it is, every cell of it, for a chip that must not have changed.
    static bool SameChip(const board::Chip& a, const board::Chip& b) {
        return a.array == b.array && a.ues == b.ues && a.cfg == b.cfg && a.pes == b.pes &&
               a.security == b.security;
    }
    bool VppEverOn() const {
        for (const board::Pulse& p : board_.Pulses())
            if (p.vpp) return true;
        return false;
    }

    ScriptedAsker asker_;
    Session session_{asker_};
};

using Heard = std::vector<std::string>;

TEST_F(SessionTest, EachCommandAsksInOrderAndEndsInItsOutcome) {
    struct Case {
        const char* name;
        bool security;        // the map loaded first sets G1 (empty: no map)
        std::deque<int> answers;
        bool cancelPulse;
        std::function<Result(Session&)> command;
        Heard heard;
        Outcome outcome;
        bool vpp; // VPP was raised
    };
    const Case cases[] = {
        {"read", false, {}, false, [](Session& s) { return s.ReadGAL(); }, {}, Outcome::Done, false},
        {"write", false, {}, false, [](Session& s) { return s.WriteGAL(); },
         {"pulse Write GAL"}, Outcome::Done, true},
        {"write, then the security fuse", true, {IDYES}, false,
         [](Session& s) { return s.WriteGAL(); },
         {"pulse Write GAL", "Security", "pulse Burn Security"}, Outcome::Secured, true},
        {"write cancelled at the pulse, security declined", true, {IDNO}, true,
         [](Session& s) { return s.WriteGAL(); }, {"pulse Write GAL", "Security"},
         Outcome::Cancelled, false},
        {"write, the security fuse left for later", true, {}, false,
         [](Session& s) { return s.WriteGAL(SecurityStep::Later); }, {"pulse Write GAL"},
         Outcome::Done, true},
        {"verify a blank chip", false, {}, false, [](Session& s) { return s.VerifyGAL(); }, {},
         Outcome::VerifyFailed, false},
        {"erase", false, {}, false, [](Session& s) { return s.EraseGAL(); },
         {"pulse Erase GAL"}, Outcome::Done, true},
        {"erase all declined", false, {IDNO}, false, [](Session& s) { return s.EraseAll(); },
         {"EraseAll"}, Outcome::Cancelled, false},
        {"erase all", false, {IDYES}, false, [](Session& s) { return s.EraseAll(); },
         {"EraseAll", "pulse Erase All"}, Outcome::Done, true},
        {"security declined", false, {IDNO}, false, [](Session& s) { return s.Security(); },
         {"Security"}, Outcome::Cancelled, false},
        {"security cancelled at the pulse", false, {IDYES}, true,
         [](Session& s) { return s.Security(); }, {"Security", "pulse Burn Security"},
         Outcome::Cancelled, false},
        {"read the signature", false, {}, false, [](Session& s) { return s.ReadPES(); }, {},
         Outcome::Done, false},
        {"write the signature", false, {}, false,
         [](Session& s) { return s.WritePES(pes); }, {"pulse Write PES"}, Outcome::Done, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(GAL16V8, GAL16V8);
        ASSERT_EQ(session_.LoadMapText(MapText(GAL16V8, c.security)).outcome, Outcome::Done);
        asker_.answers = c.answers;
        asker_.cancelPulse = c.cancelPulse;
        ClearRecords();
        const board::Chip before = board_.GetChip();
        const Result r = c.command(session_);
        EXPECT_EQ(asker_.heard, c.heard);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(VppEverOn(), c.vpp);
        // After a No, a cancelled pulse or a read the chip holds what it held.
        if (!c.vpp) {
            EXPECT_TRUE(SameChip(board_.GetChip(), before));
        }
        if (r.outcome == Outcome::VerifyFailed) {
            // The blank chip reads 1 where the map programs every other array fuse.
            EXPECT_EQ(static_cast<int>(r.differing.size()), galinfo[GAL16V8].uesfuse / 2);
        }
    }
}

TEST_F(SessionTest, EraseGalAsksFirstOnlyForAMaster) {
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        Start(GAL16V8, GAL16V8);
        board::Chip chip = board_.GetChip();
        std::vector<uint8_t> signature = board::SignatureBytes(chip);
        signature[1] |= 0x80;
        board::SetSignatureBytes(chip, signature);
        board_.SetChip(chip);
        asker_.answers = {answer};
        ClearRecords();
        const Result r = session_.EraseGAL();
        const Heard want = answer == IDYES ? Heard{"EraseMaster", "pulse Erase GAL"}
                                           : Heard{"EraseMaster"};
        EXPECT_EQ(asker_.heard, want);
        EXPECT_EQ(r.outcome, answer == IDYES ? Outcome::Done : Outcome::Cancelled);
        EXPECT_EQ(VppEverOn(), answer == IDYES);
    }
}

// The session holds the signature its check read, and the bytes Write PES wrote, which the
// chip then reads back.
TEST_F(SessionTest, TheSessionKeepsTheSignatureItReadAndTheOneItWrote) {
    Start(GAL16V8, GAL16V8);
    const std::vector<uint8_t> before = board::SignatureBytes(board_.GetChip());
    ASSERT_EQ(session_.ReadPES().outcome, Outcome::Done);
    const size_t n = static_cast<size_t>(galinfo[GAL16V8].pesbytes);
    EXPECT_EQ(std::vector<uint8_t>(session_.pes.begin(), session_.pes.begin() + n),
              std::vector<uint8_t>(before.begin(), before.begin() + n));

    std::array<unsigned char, 12> bytes = session_.pes;
    bytes[0] = 0x5A; // a user byte
    ASSERT_EQ(session_.WritePES(bytes.data()).outcome, Outcome::Done);
    EXPECT_EQ(session_.pes, bytes);
    const std::vector<uint8_t> after = board::SignatureBytes(board_.GetChip());
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + n),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + n));
    ASSERT_EQ(session_.ReadPES().outcome, Outcome::Done);
    EXPECT_EQ(session_.pes, bytes);
}

// The programming parameters are the session's: the signature's after the check, the width
// the person confirmed after the confirmation, with which the operation then pulses.
TEST_F(SessionTest, TheSessionKeepsTheParametersOfTheCheckAndTheConfirmedWidth) {
    Start(GAL16V8, GAL16V8);
    ASSERT_EQ(session_.ReadPES().outcome, Outcome::Done);
    const PulseQuestion q = PulseQuestionFor(kModeEraseGAL);
    ASSERT_GE(q.selected, 0);
    EXPECT_EQ(session_.erasetime, q.offered[static_cast<size_t>(q.selected)]);
    EXPECT_GT(session_.vpp, 0);
    const int other = q.offered.back() == session_.erasetime ? q.offered.front() : q.offered.back();
    asker_.pulse = other;
    ClearRecords();
    ASSERT_EQ(session_.EraseGAL().outcome, Outcome::Done);
    EXPECT_EQ(session_.erasetime, other);
    uint64_t longest = 0;
    for (const board::Pulse& p : board_.Pulses())
        if (p.vpp) longest = std::max(longest, p.widthMicros);
    EXPECT_NEAR(static_cast<double>(longest), other * 1000.0, 1000.0);
}

TEST_F(SessionTest, ReadGalReportsItsRowsAndTakesTheChipAsTheMapValue) {
    Start(GAL22V10, GAL22V10);
    const Result r = session_.ReadGAL();
    ASSERT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(asker_.progressOf, "Read GAL");
    EXPECT_EQ(asker_.lastRow, galinfo[GAL22V10].rows);
    EXPECT_EQ(asker_.lastRows, galinfo[GAL22V10].rows);
    EXPECT_TRUE(session_.fusemap.loaded);
    EXPECT_EQ(session_.fusemap.type, GAL22V10);
    EXPECT_NE(session_.fusemap.text.find("*QF5892*"), std::string::npos);
}

// The fault the session exists to prevent: Yes to the type the signature names, and the map
// laid out for the type selected before. The map is read again for the new type; one of
// another layout is refused, told, and nothing is driven with VPP. A type of the same layout
// (the ATF22V10B takes a GAL22V10 map fuse for fuse) is written.
TEST_F(SessionTest, ATypeSwitchAfterTheSignatureReadsTheMapAgainForTheNewType) {
    struct Case {
        GALTYPE chip, selected;
        std::function<Result(Session&)> command;
        Heard heard;
        Outcome outcome;
    };
    const auto write = [](Session& s) { return s.WriteGAL(); };
    const auto verify = [](Session& s) { return s.VerifyGAL(); };
    const std::string refusal22 = "tell " + OtherLayoutSentence(GAL22V10, GAL16V8);
    const std::string refusal16 = "tell " + OtherLayoutSentence(GAL16V8, GAL22V10);
    const Case cases[] = {
        {GAL22V10, GAL16V8, write, {"ChangeType", "type GAL22V10", refusal22}, Outcome::OtherLayout},
        {GAL22V10, GAL16V8, verify, {"ChangeType", "type GAL22V10", refusal22}, Outcome::OtherLayout},
        {GAL16V8, GAL22V10, write, {"ChangeType", "type GAL16V8", refusal16}, Outcome::OtherLayout},
        {ATF22V10B, GAL22V10, write, {"ChangeType", "type ATF22V10B", "pulse Write GAL"},
         Outcome::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(galinfo[c.selected].name) + " map, " + galinfo[c.chip].name +
                     " in the socket");
        Start(c.chip, c.selected);
        ASSERT_EQ(session_.LoadMapText(MapText(c.selected)).outcome, Outcome::Done);
        asker_.answers = {IDYES};
        ClearRecords();
        const board::Chip before = board_.GetChip();
        const Result r = c.command(session_);
        EXPECT_EQ(asker_.heard, c.heard);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(session_.gal, c.chip);
        EXPECT_EQ(gal, c.chip);
        if (c.outcome == Outcome::OtherLayout) {
            EXPECT_FALSE(VppEverOn());
            EXPECT_TRUE(SameChip(board_.GetChip(), before));
        } else {
            EXPECT_EQ(session_.fusemap.type, c.chip);
            EXPECT_NE(board_.GetChip().array, before.array);
        }
    }
}

TEST_F(SessionTest, AMapOfAnotherTypesCountIsSwitchedToOnlyOnOk) {
    for (const int answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer == IDOK ? "OK" : "Cancel");
        Start(GAL16V8, GAL22V10);
        session_.fusemap = MapValue{};
        asker_.answers = {answer};
        const Result r = session_.LoadMapText(MapText(GAL16V8));
        if (answer == IDOK) {
            EXPECT_EQ(asker_.heard, (Heard{"MapType", "type GAL16V8"}));
            EXPECT_EQ(r.outcome, Outcome::Done);
            EXPECT_EQ(session_.gal, GAL16V8);
            EXPECT_EQ(session_.fusemap.type, GAL16V8);
        } else {
            EXPECT_EQ(asker_.heard, Heard{"MapType"});
            EXPECT_EQ(r.outcome, Outcome::MapRefused);
            EXPECT_EQ(mapreport.refusal, kMapFuseCount);
            // Nothing to write: the refused map never became the value.
            const board::Chip before = board_.GetChip();
            EXPECT_EQ(session_.WriteGAL().outcome, Outcome::NoMap);
            EXPECT_FALSE(VppEverOn());
            EXPECT_TRUE(SameChip(board_.GetChip(), before));
        }
    }
}

TEST_F(SessionTest, DetectFindsTheFamilyThatAnswersReadingOnly) {
    for (const GALTYPE chip : {GAL16V8, GAL22V10, ATF22V10C}) {
        SCOPED_TRACE(galinfo[chip].name);
        Start(chip, GAL16V8);
        const Detection d = session_.Detect();
        EXPECT_EQ(d.found, chip);
        EXPECT_EQ(d.result.outcome, Outcome::Done);
        EXPECT_EQ(session_.gal, chip);
        EXPECT_TRUE(asker_.heard.empty()); // detect answers its own questions
        EXPECT_FALSE(VppEverOn());
    }
}

} // namespace
