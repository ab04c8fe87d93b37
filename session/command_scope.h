// For the length of a command, the system's questions, messages and progress reports go to
// the face's Asker: the scope installs the trampolines the lower layers call and restores the
// ones before it when the command ends (a scope inside another hands them to the inner one's
// Asker, as detect does with its own answers).
#pragma once

#include "notice/question.h"
#include "platform/progress.h"
#include "session/asker.h"

class CommandScope {
  public:
    explicit CommandScope(Asker& asker);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

  private:
    Asker* asker_;
    Asker* before_;
};

// The progress hook that was installed before the outermost scope began (a window's status
// line): a face's Asker passes its reports on to it.
void ProgressOutsideTheSession(const char* operation, int row, int rows);
