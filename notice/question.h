// The questions the system asks its user, each by name, with the text and message-box flags
// the window shows it with. The system asks through Ask and never looks at how the answer was
// come by: a session installs an answerer for the length of a command that hands each question
// by name to its face's Asker (session/asker.h); without one it is a message box.
#pragma once

#include "platform/windef.h"

enum class Question : unsigned {
    UnknownSignature, // the signature names no known type: go on all the same?
    ChangeType,       // the signature names another type: take it (Yes), keep (No), stop
    EraseMaster,      // erase a chip whose signature marks it a MASTER?
    EraseAll,         // erase the signature too?
    Security,         // program the security fuse?
    Checksum,         // the map's C field does not match its fuses: take it (OK) or stop
    SaveChanges,      // the editor's text changed: save it before the window closes?
    ReplaceFile,      // the file to save exists: replace it? (asked by the save dialog)
    MapType,          // the map's fuse count is another type's: switch to that type?
    OddSignature,     // the signature to write names no chip: write it all the same?
    MeterShows,       // board-test: does the meter show the state held? Yes, No, Cancel stops
};

struct QUESTIONINFO {
    Question question;
    const char* text; // a wvsprintf format: Checksum takes the given and the calculated sum,
                      // ReplaceFile the file's name, MapType the counts and the types,
                      // OddSignature what the chip will read as, ChangeType the detected
                      // type's name, MeterShows the state and what to look for
    unsigned flags;   // message-box buttons and icon
};

extern const QUESTIONINFO questions[11]; // indexed by Question

// An answerer gets the question's name, its formatted text and flags, and returns the button
// (IDYES, IDNO, IDOK, IDCANCEL) that answers it.
using ANSWERPROC = int (*)(HWND wnd, Question question, const char* text, unsigned flags);
extern ANSWERPROC answerer; // null: the question is a message box owned by the window

// Asks `question` with its text formatted from the arguments; the button that answers it.
int Ask(HWND wnd, Question question, ...);
