// The answerer of the parameter dialog (see the header).
#include "tests/support/parameter_dialog.h"

#include <gtest/gtest.h>

#include "notice/program.h"
#include "platform/engine.h"
#include "platform/win.h"
#include "programmer/protocol.h"
#include "session/pulse_question.h"
#include "ui/commands.h"
#include "ui/resources.h"

ParameterAnswer& TheParameterAnswer() {
    static ParameterAnswer answer;
    return answer;
}

void AnswerParameterDialog(const ParameterAnswer& answer) {
    TheParameterAnswer() = answer;
    engine::SetDialogResponder(kProgramDialog, [](HWND dlg) {
        ParameterAnswer& a = TheParameterAnswer();
        a.shown++;
        a.captions.push_back(engine::Dialog(dlg)->caption);
        if (a.pulse == 0) {
            engine::UserClick(dlg, IDCANCEL);
            return;
        }
        const bool chosen = engine::UserSelectData(dlg, kProgramPulseList, a.pulse) ||
                            (a.orPulse != 0 && engine::UserSelectData(dlg, kProgramPulseList, a.orPulse));
        if (!chosen) {
            if (a.cancelWhenMissing) {
                engine::UserClick(dlg, IDCANCEL);
                return;
            }
            ADD_FAILURE() << "no pulse " << a.pulse << (a.orPulse ? " or " : "")
                          << (a.orPulse ? std::to_string(a.orPulse) : "");
        }
        engine::UserClick(dlg, IDOK);
    });
}

int ConfirmThroughTheDialog(int mode) {
    return ConfirmPulse(WindowAsker(mainwindow), mode) ? 1 : 0;
}

int TurnOnAfterTheDialog(int mode) {
    if (mode >= kModeWriteGAL && mode <= kLastPowerMode) ConfirmThroughTheDialog(mode);
    return TurnOn(0, mode);
}
