// wsprintf on the C library's formatter. The output buffer is taken to hold 1024 bytes, as
// on the original platform: longer output is cut there and always ends with a NUL.
#include <cstdio>

#include "platform/format.h"

namespace {
constexpr int kLimit = 1024;
}

int wvsprintf(char* out, const char* format, va_list args) {
    if (!out) return 0;
    if (!format) {
        out[0] = '\0';
        return 0;
    }
    const int n = std::vsnprintf(out, kLimit, format, args);
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    return n < kLimit ? n : kLimit - 1;
}

int wsprintf(char* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = wvsprintf(out, format, args);
    va_end(args);
    return n;
}
