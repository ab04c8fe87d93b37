// The state of one run of morvenix-cli: how far the run got, and what its Asker must know to
// answer the next question (the checksum answered already, the pulse confirmed last). What a
// command came to is the session's Result.
#pragma once

#include <string>
#include <vector>

#include "app/cli/options.h"

class Asker;
class Session;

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
    void Usage() { Raise(Status::Usage); }  // a usage error found only while answering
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

  private:
    void Raise(Status s) {
        if (s > status) status = s;
    }
    Status status = Status::Going;
};

// morvenix-cli's Asker: every question answered by its name from the command line (--yes,
// --no, --unknown-signature, --accept-checksum, --pulse) or the terminal, every message
// printed, all for `run`, which it notes what it met in.
Asker& TerminalAsker();
// The run the Asker answers for from now on; returns the one before.
Run* AnswerFor(Run* run);
// From now on the system's messages (those with an OK button alone) are kept in `into`
// instead of printed, for morvenix-cli to say in its own words; null prints them again.
void HoldMessages(std::vector<std::string>* into);

// The one session of this process, on the Asker above.
Session& TheSession();

} // namespace cli
