// What a command needs of the person in front of a face, by name: every question of the
// system (notice/question.h), the confirmation of the pulse width before VPP is raised, the
// messages it must read, the type list following a type the session switched to, and the
// progress of an operation. The window answers with its message boxes and dialogs,
// morvenix-cli from its command line and the terminal.
#pragma once

#include <string>
#include <vector>

#include "device/device.h"
#include "notice/question.h"

// The pulse width an operation that raises VPP will use, shown with the device, the signature
// and the parameters the signature calls for (the texts of the parameter dialog).
struct PulseQuestion {
    int mode;                 // the operation's power-up mode
    const char* caption;      // its caption: "Write GAL", "Erase GAL", ...
    std::string deviceLine;   // "5V Lattice GAL16V8"
    std::string signatureLine; // "PES: 00 03 ..."
    std::string parameterLine; // "VPP=12.00V Prog-Pulse=10ms Erase-Pulse=100ms"
    bool erase;               // the widths are erase pulses (erasetime), else programming ones
    const char* label;        // "Erase-Pulse" or "Prog-Pulse"
    std::vector<int> offered; // the widths offered, in ms, in order
    int selected;             // the index of the width in force, -1 when it is none of them
};

class Asker {
  public:
    virtual ~Asker() = default;
    // The question by name, with its text formatted and its message-box flags: the button
    // (IDYES, IDNO, IDOK, IDCANCEL) that answers it.
    virtual int Ask(Question question, const char* text, unsigned flags) = 0;
    // The pulse width to use for the operation, in ms; 0 abandons it before anything is driven.
    virtual int ConfirmPulse(const PulseQuestion& question) = 0;
    // A message of the system (a refusal, a lost port, a result with a box of its own); the
    // button that closed it. `sound`: false for the plain boxes that make none.
    virtual int Tell(const char* text, unsigned flags, bool sound) = 0;
    // The session now works on `type` (a switch the user accepted): the face shows it.
    virtual void ShowType(GALTYPE type) = 0;
    // Row `row` of `rows` of `operation` ("Write GAL"), 0 of 0 at power-up; null: it ended.
    virtual void Progress(const char* operation, int row, int rows) = 0;
};
