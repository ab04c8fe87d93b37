// wsprintf and wvsprintf: the platform's formatter, the printf subset %d %u %x %X %s %c
// (with %ld/%lu/%lx for 32-bit values), widths and zero padding, no floating point. The
// output buffer is taken to hold 1024 characters, as on the original platform.
#pragma once

#include <cstdarg>

int wvsprintf(char* out, const char* format, va_list args);
int wsprintf(char* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
