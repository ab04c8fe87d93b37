// The desktop program's Qt application: the QApplication, the program icon, the Qt view under
// the dialog engine, and the event loop's poll of the interrupt flag. The header holds no Qt
// type, so the program's entry point stays free of Qt; Qt sees only the program name, so it
// takes no option of its own from the command line.
#pragma once

#include <memory>
#include <string>

namespace qtview {

class QtProgram {
  public:
    // Creates the QApplication, named "morvenix" for the desktop.
    explicit QtProgram(char* programPath);
    ~QtProgram();

    // Sets the program icon (the resources must be registered by then), installs a QtView and
    // runs `entry` while the event loop polls for Ctrl-C and SIGTERM; returns what it returns.
    // The view stays installed until the program object ends.
    int Run(int (*entry)());

    // A line for the main window's status line while no operation runs.
    void SetStatusNote(const std::string& note);

  private:
    struct Application;
    std::unique_ptr<Application> app_;
};

} // namespace qtview
