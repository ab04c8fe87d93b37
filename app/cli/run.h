// The state of one run of morvenix-cli, owned by the session and lent to the responders: how
// far the run got, and what the responders must know to answer the next dialog (the file the
// file dialog is answered with, the bytes for the signature editor, the widths the parameter
// dialog offered). What a command came to is the system's own result (device/outcome.h).
#pragma once

#include <string>
#include <vector>

#include "app/cli/options.h"

namespace cli {

class Run {
  public:
    // The worst that happened so far; each is worse than the one before it.
    enum class Status { Going, Stopped, Failed, Usage };

    explicit Run(const Options& options) : options(options), command(*options.info) {}

    const Options& options;
    const CommandInfo& command;

    void Stop() { Raise(Status::Stopped); } // a question answered No or Cancel
    void Fail() { Raise(Status::Failed); }  // an error of the system or of morvenix-cli
    void Usage() { Raise(Status::Usage); }  // a usage error found only inside a dialog
    // The command goes no further once any of these happened.
    bool Halted() const { return status != Status::Going; }
    // After a failure every later question is declined by morvenix-cli itself, so that the
    // command ends at its next step; after the user's own No the user goes on answering.
    bool Declining() const { return status >= Status::Failed; }
    int ExitStatus() const {
        return status == Status::Usage ? 2 : status == Status::Going ? 0 : 1;
    }

    std::string checksumAccepted; // the checksum question answered OK at the terminal
    std::string confirmedPulse;   // "Prog-Pulse 10 ms" of the last confirmed operation
    // Write GAL asks about the security fuse right after writing; morvenix-cli answers No and
    // programs the fuse with SECURITY only after the verify passed.
    bool deferSecurity = false;
    // write --retry: the Erase GAL between two attempts takes its own preselected pulse, since
    // --pulse names the write's.
    bool erasingForRetry = false;
    // detect: the signature check's questions are answered without asking anybody.
    bool detecting = false;
    // batch: the signature check before a chip only looks; another type or a signature that
    // names none is told by the batch, never switched to or gone on with.
    bool probingSocket = false;
    // The signature check read no signature it knows and was told to go on: a map of zeros is
    // then as likely another type's addressing as a secured chip.
    bool unknownSignature = false;

    // The pulse widths a parameter dialog offered, read before the board is touched.
    struct {
        bool probing = false;
        std::vector<int> offered;
        std::string label;
    } pulses;
    // The file the next file dialog is answered with; "" answers Cancel.
    struct {
        std::string path;
        bool save = false;
        bool standardOutput = false; // read -: the save goes to standard output
        bool kept = false;           // the file existed and was not to be replaced
    } file;
    // write-pes: the bytes to type into the signature editor; read-pes: what it showed.
    struct {
        bool write = false;
        std::vector<std::string> bytes, shown, labels;
        std::string summary;
    } signature;

  private:
    void Raise(Status s) {
        if (s > status) status = s;
    }
    Status status = Status::Going;
};

// write and verify: false, having told why, when the signature check switched to a type
// whose fuse map is laid out unlike the one the map was loaded for.
bool MapFitsTheType(Run& run);

// Installs the answerer of the system's questions, the reporter of its outcomes, and the
// message-box, file-dialog and dialog responders of templates 2 and 4, all working on `run`.
void InstallResponders(Run& run);

} // namespace cli
