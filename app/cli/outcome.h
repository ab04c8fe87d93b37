// The outcome of one run, filled by the responders as the system's dialogs and messages come:
// whether the system reported a failure, whether a question stopped the command, and what
// the command reached. The exit status follows from these fields and from the data the
// commands leave (the fuse maps), never from a message's wording. One run per process, so
// the state is one global record.
#pragma once

#include <string>
#include <vector>

#include "app/cli/options.h"

namespace cli {

struct Outcome {
    const Options* options = nullptr;
    bool failed = false;          // an error message of the system, or one of morvenix-cli's own
    bool stopped = false;         // a question answered No/Cancel, or refused
    bool usage = false;           // a usage error found only inside a dialog (--pulse, PES bytes)
    bool closing = false;         // morvenix-cli is closing the main window
    bool compared = false;        // Verify GAL compared the chip with the map (its result box came)
    std::string checksumAccepted; // the checksum question answered OK at the terminal
    int operations = 0;           // parameter dialogs confirmed: operations that ran
    std::string lastPulse;        // "Prog-Pulse 10 ms" of the last confirmed operation
    // Write GAL asks about the security fuse right after writing; morvenix-cli answers No and
    // programs the fuse with SECURITY only after the verify passed.
    bool deferSecurity = false, securityDeferred = false;
    // detect: the signature check's questions are answered without asking anybody.
    bool detecting = false;
    // The signature check read no signature it knows and was told to go on: a map of zeros is
    // then as likely another type's addressing as a secured chip.
    bool unknownSignature = false;
    // The pulse widths a parameter dialog offered, read before the board is touched.
    bool preflight = false;
    std::vector<int> offered;
    std::string pulseLabel;
    // The file the next file dialog is answered with; "" answers Cancel.
    std::string filePath;
    bool fileSave = false;
    // write-pes: the bytes to type into the signature editor; read-pes: what it showed.
    std::vector<std::string> pesBytes;
    bool pesWrite = false;
    std::vector<std::string> pesShown, pesLabels;
    std::string pesSummary;

    // The command goes no further once any of these happened.
    bool Halted() const { return failed || stopped || usage; }
    // After a failure every later question is declined by morvenix-cli itself, so that the
    // command ends at its next step; after the user's own No the user goes on answering.
    bool Declining() const { return failed || usage; }
};

extern Outcome outcome;

// write and verify: false, having told why, when the signature check switched to a type
// whose fuse map is laid out unlike the one the map was loaded for.
bool MapFitsTheType();

// Installs the message-box, file-dialog and dialog responders of templates 2 and 4.
void InstallResponders();

} // namespace cli
