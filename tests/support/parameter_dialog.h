// The programming-parameter dialog answered as a person would, for the suites that run the
// operations that ask for it: the pulse width with the given item data chosen in list 102 and
// OK, or Cancel. The answer is one global object so that a table of cases can change it
// between runs; AnswerParameterDialog installs it again after an engine::Reset().
#pragma once

#include <string>
#include <vector>

struct ParameterAnswer {
    int pulse = 0;   // the item data to choose; 0: Cancel
    int orPulse = 0; // chosen when the list lacks `pulse` (it is in the other list); 0: none
    // A list without the pulse: Cancel when set; otherwise a test failure, then OK.
    bool cancelWhenMissing = false;
    int shown = 0;                     // dialogs shown
    std::vector<std::string> captions; // their captions, in order
};

ParameterAnswer& TheParameterAnswer();

// Makes `answer` TheParameterAnswer() and the answer to every parameter dialog from now on.
void AnswerParameterDialog(const ParameterAnswer& answer = {});

// The session's confirmation of the pulse for power-up in `mode`, answered through the
// window's parameter dialog (and so by the answer above): what an operation that raises VPP
// needs before its power-up drives anything. 1 when confirmed.
int ConfirmThroughTheDialog(int mode);
// Power-up in `mode` as an operation does it: for a mode that raises VPP after the session's
// confirmation through the dialog. TurnOn's result.
int TurnOnAfterTheDialog(int mode);
