// Message: every message of the system goes through it, formatted with the platform's
// wvsprintf into one static buffer. The buffer holds 1024 characters, as the formatter
// assumes; the texts the system formats are far shorter, so it is never outgrown.
#include <cstdarg>
#include <cstdio>

#include "notice/message.h"
#include "notice/program.h"
#include "platform/format.h"

TELLPROC teller;
TELLPROC windowTeller;

int Message(HWND wnd, const char* format, const char* caption, unsigned flags, ...) {
    static char text[1024];
    va_list args;
    va_start(args, flags);
    wvsprintf(text, format, args);
    va_end(args);
    if (caption == nullptr) caption = progname;
    if (teller != nullptr) return teller(wnd, text, caption, flags);
    if (windowTeller != nullptr) return windowTeller(wnd, text, caption, flags);
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return 0;
}
