// The sleeping part of a wait lent to the program's window: SleepMicros calls the hook with
// the length of the sleep before it sleeps to its deadline, so that the window can repaint in
// a time the operation waits anyway. The hook must take far less than the sleep it is given;
// the deadline is fixed before the hook runs, so a hook that returns in time changes no wait.
#pragma once

#include <cstdint>

void SetSleepHook(void (*hook)(uint32_t micros));
