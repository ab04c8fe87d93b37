// The questions' texts and flags, and Ask, which formats a question and hands it to the
// installed answerer or shows it as a message box. The texts are the system's own and are
// shown exactly so by both faces.
#include "notice/question.h"

#include <cstdarg>

#include "notice/message.h"
#include "platform/format.h"

// clang-format off
constexpr QUESTIONINFO questions[11] = {
    {Question::UnknownSignature, "Unknown or illegal PES, continue?", MB_ICONQUESTION | MB_YESNO},
    {Question::ChangeType,
     "PES indicates a different GAL type than selected. Change to detected GAL type %s?",
     MB_ICONQUESTION | MB_YESNOCANCEL},
    {Question::EraseMaster, "GAL is a MASTER, still erase?",
     MB_ICONSTOP | MB_YESNO | MB_DEFBUTTON2},
    {Question::EraseAll,
     "Erase the whole GAL will also erase the PES (Programmer Electronic Signature) rendering "
     "the GAL unusable. Do you want to continue ?",
     MB_ICONEXCLAMATION | MB_YESNO | MB_DEFBUTTON2},
    {Question::Security,
     "Programming the security fuse will prohibit the readout and verification of the GAL. "
     "Do you want to continue ?",
     MB_ICONEXCLAMATION | MB_YESNO | MB_DEFBUTTON2},
    {Question::Checksum, "Checksum given %04X calculated %04X", MB_OKCANCEL},
    {Question::SaveChanges, "JEDEC fuse map changed, save ?", MB_ICONQUESTION | MB_YESNOCANCEL},
    {Question::ReplaceFile, "%s already exists. Do you want to replace it?",
     MB_ICONEXCLAMATION | MB_YESNO},
    {Question::MapType,
     "The fuse map has %s fuses (QF%s), as a %s has; the selected %s has %d. Switch to %s?",
     MB_ICONQUESTION | MB_OKCANCEL},
    {Question::OddSignature,
     "With this signature the chip will read as %s. Write it all the same?",
     MB_ICONEXCLAMATION | MB_YESNO | MB_DEFBUTTON2},
    {Question::MeterShows, "%s", MB_ICONQUESTION | MB_YESNOCANCEL},
};
// clang-format on

constexpr bool EveryQuestionAtItsIndex() {
    for (unsigned i = 0; i < 11; i++)
        if (static_cast<unsigned>(questions[i].question) != i) return false;
    return true;
}
static_assert(EveryQuestionAtItsIndex(), "the question table is indexed by Question");

ANSWERPROC answerer;

int Ask(HWND wnd, Question question, ...) {
    const QUESTIONINFO& info = questions[static_cast<unsigned>(question)];
    static char text[1024];
    va_list args;
    va_start(args, question);
    wvsprintf(text, info.text, args);
    va_end(args);
    if (answerer != nullptr) return answerer(wnd, question, text, info.flags);
    return Message(wnd, "%s", nullptr, info.flags, text);
}
