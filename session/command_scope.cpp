// The trampolines from the lower layers' hooks (notice's answerer and teller, the platform's
// progress hook) to the Asker of the innermost command in progress. What was installed before
// the outermost command is kept and put back when it ends.
#include "session/command_scope.h"

#include "notice/message.h"

namespace {

Asker* current = nullptr;
int depth = 0;
ANSWERPROC outerAnswerer = nullptr;
TELLPROC outerTeller = nullptr;
ProgressHook outerProgress = nullptr;

int AnswerThroughAsker(HWND, Question question, const char* text, unsigned flags) {
    return current->Ask(question, text, flags);
}

int TellThroughAsker(HWND, const char* text, const char*, unsigned flags) {
    return current->Tell(text, flags, true);
}

void ProgressThroughAsker(const char* operation, int row, int rows) {
    current->Progress(operation, row, rows);
}

} // namespace

CommandScope::CommandScope(Asker& asker) : asker_(&asker), before_(current) {
    if (depth++ == 0) {
        outerAnswerer = answerer;
        outerTeller = teller;
        outerProgress = CurrentProgressHook();
    }
    current = asker_;
    answerer = AnswerThroughAsker;
    teller = TellThroughAsker;
    SetProgressHook(ProgressThroughAsker);
}

CommandScope::~CommandScope() {
    current = before_;
    if (--depth == 0) {
        answerer = outerAnswerer;
        teller = outerTeller;
        SetProgressHook(outerProgress);
    }
}

void ProgressOutsideTheSession(const char* operation, int row, int rows) {
    if (outerProgress) outerProgress(operation, row, rows);
}
