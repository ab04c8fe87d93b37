// Runs the built morvenix-cli as a user would, for the suites that check its faults end to
// end: a private HOME, config directory and TMPDIR inside a test's directory, environment
// entries that a case replaces or removes, a working directory given as an open directory
// (so that one deeper than PATH_MAX still works), and a time limit, so that a program that
// hangs fails its case instead of stopping the suite.
//
//   CliSandbox box;                      box.File("in.jed"), box.Config(), box.Tmp()
//   CliRun r = box.Run({"--type", "GAL16V8", "check", path});
//   CliCall call{args}; call.env = {"TMPDIR=/nowhere", "HOME"};   "NAME" alone removes it
//   r.status (128 + signal when killed, -1 when it ran past the limit), r.out, r.err
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/engine_support.h"

struct CliRun {
    int status = -1;
    std::string out, err;
};

struct CliCall {
    std::vector<std::string> args;
    std::vector<std::string> env; // replace ("NAME=VALUE") or remove ("NAME") an entry
    int cwd = -1;                 // an open directory to run in; -1: the test's directory
    std::string input = "/dev/null";
    double seconds = 30;               // the program is killed after this long
    int output = -1;                   // standard output's descriptor (a pipe); -1: a file
    std::vector<std::string> launcher; // runs the program (setpriv ... to drop root)
    // A process group of its own: the stop signals' default action is discarded in a group
    // no shell controls (an orphaned one), which the test's own may be.
    bool ownGroup = false;
};

class CliSandbox {
  public:
    CliSandbox();
    std::string File(const std::string& name) const { return dir_.File(name); }
    std::string Config() const { return dir_.File("config"); }
    std::string Tmp() const { return dir_.File("tmp"); }

    pid_t Start(const CliCall& call);
    CliRun Wait(pid_t pid, double seconds = 30);
    CliRun Run(const CliCall& call) { return Wait(Start(call), call.seconds); }
    CliRun Run(const std::vector<std::string>& args) { return Run(CliCall{args}); }

  private:
    TempDir dir_;
};
