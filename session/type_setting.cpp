// Reading and writing "Type": a name compared in any case, an unknown one selecting nothing.
#include "session/type_setting.h"

#include "notice/program.h"
#include "platform/profile.h"

namespace {

bool SameNameAnyCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        const char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

int startType = 0; // UNKNOWN: the stored type

} // namespace

void StartWithType(int type) {
    startType = type;
}

GALTYPE StoredType() {
    if (startType > UNKNOWN && startType <= ATF22V10C) return static_cast<GALTYPE>(startType);
    char name[16];
    GetProfileString(progname, "Type", "", name, sizeof name);
    for (int type = GAL16V8; type <= ATF22V10C; ++type)
        if (SameNameAnyCase(name, galinfo[type].name)) return static_cast<GALTYPE>(type);
    return UNKNOWN;
}

void SaveTypeSetting(int type) {
    if (type <= UNKNOWN || type > ATF22V10C) return;
    WriteProfileString(progname, "Type", galinfo[type].name);
}
