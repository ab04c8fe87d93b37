// The local time as the standard library gives it; tests can fix it.
#pragma once

#include <ctime>

void GetLocalTimeNow(struct tm* out);
void FixLocalTime(const struct tm* fixed);  // null: follow the system clock again
