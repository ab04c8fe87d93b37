// The state of a program that has just started (see the header). Only the date and the hour
// of the fixed time are set: minutes, seconds and the weekday (Sunday's 0) stay 0, as the
// texts the suites expect have them.
#include "tests/support/program_start.h"

#include <cstring>
#include <ctime>

#include "device/device.h"
#include "device/globals.h"
#include "notice/program.h"
#include "platform/engine.h"
#include "platform/localtime.h"

void StartLikeANewProgram(const TempDir& dir) {
    gal = UNKNOWN;
    std::memset(pes, 0, sizeof pes);
    vpp = progtime = erasetime = 0;
    mainwindow = 0;
    engine::SetModuleFileName(dir.File("morvenix"));
    struct tm fixed {};
    fixed.tm_year = 126;
    fixed.tm_mon = 11;
    fixed.tm_mday = 22;
    fixed.tm_hour = 12;
    FixLocalTime(&fixed);
}
