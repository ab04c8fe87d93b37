// One core that both faces call: a Session holds what a command needs (the selected type, the
// port, the fuse map read once as a value, what the chip read back), asks its face's Asker
// every question by name, confirms the pulse before VPP is raised, and ends every command in
// a Result. The window and morvenix-cli each keep one Session and show its Results their way.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/device.h"
#include "jedec/map_reader.h"
#include "notice/outcome.h"
#include "ops/verify_explain.h"
#include "platform/windef.h"
#include "session/asker.h"

// A fuse map as a value: read and checked once, for the type it was checked for, and used as
// it is by every command that programs or compares it.
struct MapValue {
    bool loaded = false;
    std::string text; // the JEDEC text it was read from, or that Read GAL made of the chip
    GALTYPE type = UNKNOWN;
    std::array<char, kFuseMapSize> fuses{};
    int security = 0;     // its G field
    uint16_t checksum = 0; // its C field
    MapReport report;     // what the reader found, warnings and refusal with their places
};

// What a command came to.
struct Result {
    Outcome outcome = Outcome::None;
    std::vector<int16_t> differing;      // VerifyFailed: the fuses that differ, lowest first
    VerifyPattern pattern = kPatternNone; // VerifyFailed after a write: what the pattern suggests
    std::string cause;                   // the likely cause of that pattern, "" for none
    bool Succeeded() const {
        return outcome == Outcome::Done || outcome == Outcome::Secured ||
               outcome == Outcome::VerifyOk;
    }
};

// What detect found: the type the chip answers as (UNKNOWN for none), and the signature read
// with each family's addressing on the way.
struct Detection {
    Result result;
    GALTYPE found = UNKNOWN;
    struct Read {
        GALTYPE addressing;
        std::vector<uint8_t> pes;
        bool named; // the read named a type
    };
    std::vector<Read> reads;
};

// Whether Write GAL asks for the security fuse right after the write, or leaves it to the
// face, which runs Security once the verify passed.
enum class SecurityStep { Ask, Later };

class Session {
  public:
    explicit Session(Asker& asker, HWND owner = 0) : asker_(asker), owner_(owner) {}

    // The selected type and port; a type the user switches to through a question is taken up
    // here and shown by the face.
    GALTYPE gal = UNKNOWN;
    int lpt = -1; // index of the port, -1 for none
    MapValue fusemap; // the map the commands program and compare
    std::array<char, kFuseMapSize> backup{}; // the chip as Verify GAL read it
    // The signature the last check read (what its questions showed), or the bytes Write PES
    // took; the operations read it from the program-wide `pes`, which the session sets.
    std::array<unsigned char, 12> pes{};
    // The programming parameters: the ones the signature calls for (taken up after each
    // check), with the pulse width confirmed last. The operations read the program-wide ones,
    // which the check and the confirmation set.
    int16_t vpp = 0;       // programming voltage in quarter volts (48 = 12.00 V)
    int16_t progtime = 0;  // programming pulse, ms
    int16_t erasetime = 0; // erase pulse, ms
    // The last signature check went on past a signature that names no type.
    bool unknownsignature = false;

    // The selected type's row of the device table.
    const GALINFO& row() const { return galinfo[gal]; }
    void SelectType(GALTYPE type);
    void SelectPort(int index);
    // Takes the selected type's pesbytes of `bytes` as the signature (write-pes's bytes,
    // described by the summary before they are written).
    void SetSignature(const unsigned char* bytes);
    void SetOwner(HWND owner) { owner_ = owner; }

    // A port and a type are chosen (each missing one told); Outcome::None when both are.
    Outcome Setup();
    // Reads `text` into the map value for the selected type, with the questions a map asks
    // (another type's fuse count, a checksum that does not match). Outcome::Done, or
    // MapRefused with the refusal in fusemap.report.
    Result LoadMapText(const std::string& text);
    // Reads the .jed file (or, with a translator installed, the .pld source, assembled for the
    // selected type) at `path` and then its text as LoadMapText does. A refusal is told (the
    // file's, the source's or the reader's) and left in mapreport; `loadedtext` holds the text
    // the reader was given (the source's for a refused source), where the refusal's position
    // points.
    Result LoadMapFile(const std::string& path);
    std::string loadedtext;
    // Tells the refusal of the last map read as the window shows it ("Error in JEDEC", with
    // the owner's editor caret at the fault where it has one).
    void TellMapRefusal();
    // The commands. Each checks the setup and the signature first; what programs or compares
    // a map uses the map value.
    Result ReadGAL();
    Result WriteGAL(SecurityStep security = SecurityStep::Ask);
    Result VerifyGAL();
    Result EraseGAL();
    Result EraseAll();
    Result Security();
    // The signature check alone: pes, the parameters and the type it named.
    Result ReadPES();
    // The same without the setup's checks (a type may be none): the check a command runs.
    Result CheckSignature();
    // Writes the signature bytes `bytes` (pesbytes of the type); the setup is not checked
    // again, since the face had to check it before it let the user edit them.
    Result WritePES(const unsigned char* bytes);
    // The signature read with each family's addressing in turn, reading only: the type that
    // answers with its own addressing (selected), or none.
    Detection Detect();
    // The signature check that only looks: another type, or a signature that names none, is
    // not switched to or gone on with; Outcome::Done when the chip is the selected type.
    Result Probe();

  private:
    bool Check(Result* stop);
    bool CheckWith(Asker& asker, Result* stop);
    bool MapFitsTheChip(Result* stop);
    Outcome Operate(int mode, void (*operation)(HWND wnd, int type));
    bool Confirm(int mode);
    void TakeUpParameters();
    Result Ended(Outcome outcome);

    Asker& asker_;
    HWND owner_;
};

// The sentence both faces show when the signature check switched to a type whose fuse map is
// laid out unlike the loaded map's.
std::string OtherLayoutSentence(GALTYPE chip, GALTYPE map);
