// What a device command came to, by name: the session's Result carries one of these, and the
// window's commands fill one small global result from it as they end and show the outcomes
// that have a box of their own (Verify GAL's result), so no face guesses an outcome from a box.
// A failed verify keeps the fuses in which the chip differs from the map.
#pragma once

#include <cstdint>

#include "device/device.h"
#include "platform/windef.h"

enum class Outcome : unsigned {
    None,         // no command has ended since the result was cleared
    Done,         // the operation ran to its end
    VerifyOk,     // the chip holds the map
    VerifyFailed, // the chip differs from the map in the fuses result.differing lists
    Secured,      // Write GAL wrote the map, then programmed the security fuse
    Cancelled,    // a question or the parameter dialog stopped the command
    PortLost,     // the port failed; its message has been shown
    NoPort,       // no port selected
    NoType,       // no type selected
    NoMap,        // the editor holds no text to work on
    MapRefused,   // the editor's text is no map for the type (Error in JEDEC)
    NoChip,       // the signature check found no chip answering (kNoChipAnswers)
    OtherLayout,  // the signature check switched to a type whose fuse map is laid out unlike
                  // the loaded map's: refused, told, nothing written
};

// What the window says, and morvenix-cli prints, when no chip answers in the socket.
extern const char kNoChipAnswers[];

struct COMMANDRESULT {
    Outcome outcome;
    int16_t differences;                // VerifyFailed: how many fuses differ
    int16_t differing[kFuseMapSize];    // their fuse numbers, lowest first
    int16_t pattern;                    // VerifyFailed: what the read-back's pattern suggests
                                        // (a VerifyPattern of ops/verify_explain.h)
};

extern COMMANDRESULT result;

// Clears the result before a command.
void BeginCommand();
// Records `outcome` as the result and shows its box, where it has one; returns `status` (the command's own return
// value), so that a command ends with `return EndCommand(wnd, outcome, 1)`.
int EndCommand(HWND wnd, Outcome outcome, int status);
// Verify's end: compares the first `fuses` fuses of the two maps into the result.
int EndVerify(HWND wnd, const char* chip, const char* map, int fuses);
