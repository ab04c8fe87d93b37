// Message boxes and the system sounds. Without a view every MessageBox call goes to the
// installed responder (see engine.h) and is recorded with its text, caption and flags.
#pragma once

#include "platform/windef.h"

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags);
// A longer text the next message box offers beside its own (a window shows it in a details
// area a person may open; the box's text stays as it is). Each box takes it, so it never
// reaches a later one.
void SetMessageDetails(const char* details);
void MessageBeep(UINT type);
