// The result of the last device command and its report to the face. Only Verify GAL's two
// outcomes and a socket where no chip answers have a box of their own: writing and erasing
// end without one, since the board reports nothing back, and every other failure has told
// itself with its own message already.
#include "notice/outcome.h"

#include "notice/message.h"

COMMANDRESULT result;
const char kNoChipAnswers[] = "no chip answers: the socket may be empty, the chip not seated or "
                              "turned round, or its signature erased (ERASE ALL); or a line of "
                              "the board is broken or stuck: run board-test";

namespace {

// The box the window shows for an outcome, null for none. No icon: the default beep.
const char* BoxText(Outcome outcome) {
    switch (outcome) {
    case Outcome::VerifyOk:
        return "Verify ok.";
    case Outcome::VerifyFailed:
        return "Verify failed!";
    case Outcome::NoChip:
        return kNoChipAnswers;
    default:
        return nullptr;
    }
}

} // namespace

void BeginCommand() {
    result.outcome = Outcome::None;
    result.differences = 0;
    result.pattern = 0;
}

int EndCommand(HWND wnd, Outcome outcome, int status) {
    result.outcome = outcome;
    if (const char* text = BoxText(outcome))
        Message(wnd, text, nullptr, MB_OK);
    return status;
}

int EndVerify(HWND wnd, const char* chip, const char* map, int fuses) {
    result.differences = 0;
    for (int i = 0; i < fuses; i++)
        if (chip[i] != map[i]) result.differing[result.differences++] = static_cast<int16_t>(i);
    return EndCommand(wnd, result.differences == 0 ? Outcome::VerifyOk : Outcome::VerifyFailed, 1);
}
