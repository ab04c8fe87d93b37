// The window while a device operation runs. The system runs each operation to its end inside
// one command and processes no messages meanwhile; here the waits of the operation are lent
// to the window for painting alone: its sleeps repaint (expose and paint, the progress in the
// main window's status line), while every click, key and close meant for the program is
// thrown away, so no command starts inside another and nothing is replayed after it.
#pragma once

#include <QString>

namespace qtview {

// Installs the progress and sleep hooks (the view's Install calls it); Remove takes them out.
void InstallOperationView();
void RemoveOperationView();
// True from an operation's power-up to its power-down.
bool OperationRunning();

// A note for the main window's status line when no operation runs (the port's reason when
// there is none), set before the window opens.
void SetStatusNote(const QString& note);
QString StatusNote();
// A message for the status line in place of the note (why the help came up in the program's
// own window, how an operation ended), kept until the next operation begins.
void SetStatusMessage(const QString& message);
QString StatusMessage();

// While one lives, a window opened inside the operation (a message box, a dialog) takes the
// person's input; what was done before it opened is thrown away first.
class InputForModal {
  public:
    InputForModal();
    ~InputForModal();
    InputForModal(const InputForModal&) = delete;
    InputForModal& operator=(const InputForModal&) = delete;
};

} // namespace qtview
