// The local time from the C library, unless a test has fixed it.
#include <optional>

#include "platform/engine_internal.h"
#include "platform/localtime.h"

namespace {
std::optional<struct tm> fixedTime;
}

void GetLocalTimeNow(struct tm* out) {
    if (!out) return;
    if (fixedTime) {
        *out = *fixedTime;
        return;
    }
    const time_t now = time(nullptr);
    localtime_r(&now, out);
}

void FixLocalTime(const struct tm* fixed) {
    if (fixed)
        fixedTime = *fixed;
    else
        fixedTime.reset();
}

namespace engine::detail {
void ResetLocalTime() {
    fixedTime.reset();
}
} // namespace engine::detail
