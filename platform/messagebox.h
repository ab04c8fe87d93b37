// Message boxes and the system sounds. Without a view every MessageBox call goes to the
// installed responder (see engine.h) and is recorded with its text, caption and flags.
#pragma once

#include "platform/windef.h"

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags);
void MessageBeep(UINT type);
