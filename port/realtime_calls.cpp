// The real entries of the scheduling table: the kernel's calls for the calling thread, and
// RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus) through sd-bus. The bus is
// opened at the first question and kept for the run; a call waits two seconds at most, so a
// hung service delays one power-up and no more.
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mman.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "port/realtime.h"

namespace {

constexpr const char* kService = "org.freedesktop.RealtimeKit1";
constexpr const char* kObject = "/org/freedesktop/RealtimeKit1";
constexpr const char* kInterface = "org.freedesktop.RealtimeKit1";
constexpr uint64_t kCallTimeoutMicros = 2000000;

int GetScheduler(int* policy, int* priority) {
    const int p = sched_getscheduler(0);
    sched_param param{};
    if (p < 0 || sched_getparam(0, &param) != 0) return -1;
    *policy = p;
    *priority = param.sched_priority;
    return 0;
}

int SetScheduler(int policy, int priority) {
    sched_param param{};
    param.sched_priority = priority;
    return sched_setscheduler(0, policy, &param);
}

int GetLimit(int resource, rlimit* limit) {
    return getrlimit(static_cast<__rlimit_resource>(resource), limit);
}

int SetLimit(int resource, const rlimit* limit) {
    return setrlimit(static_cast<__rlimit_resource>(resource), limit);
}

int LockMemory(int flags) {
    return mlockall(flags);
}

int UnlockMemory() {
    return munlockall();
}

std::string BusError(const sd_bus_error& error, int result) {
    if (error.message) return error.message;
    return std::strerror(-result);
}

sd_bus* SystemBus(std::string* reason) {
    static sd_bus* bus = nullptr;
    if (bus) return bus;
    const int result = sd_bus_open_system(&bus);
    if (result < 0) {
        bus = nullptr;
        *reason = std::string("no system bus (") + std::strerror(-result) + ")";
        return nullptr;
    }
    sd_bus_set_method_call_timeout(bus, kCallTimeoutMicros);
    return bus;
}

bool RealtimeKitLimits(int* maxPriority, int64_t* rtTimeMaxMicros, std::string* reason) {
    sd_bus* bus = SystemBus(reason);
    if (!bus) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int32_t priority = 0;
    int64_t rtTime = 0;
    int result = sd_bus_get_property_trivial(bus, kService, kObject, kInterface,
                                             "MaxRealtimePriority", &error, 'i', &priority);
    if (result >= 0)
        result = sd_bus_get_property_trivial(bus, kService, kObject, kInterface, "RTTimeUSecMax",
                                             &error, 'x', &rtTime);
    if (result < 0) {
        *reason = BusError(error, result);
        sd_bus_error_free(&error);
        return false;
    }
    *maxPriority = priority;
    *rtTimeMaxMicros = rtTime;
    return true;
}

bool RealtimeKitMakeRealtime(int priority, std::string* reason) {
    sd_bus* bus = SystemBus(reason);
    if (!bus) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const int result = sd_bus_call_method(bus, kService, kObject, kInterface, "MakeThreadRealtime",
                                          &error, nullptr, "tu", static_cast<uint64_t>(gettid()),
                                          static_cast<uint32_t>(priority));
    if (result < 0) {
        *reason = BusError(error, result);
        sd_bus_error_free(&error);
        return false;
    }
    return true;
}

} // namespace

const SchedulingCalls kRealSchedulingCalls{
    GetScheduler, SetScheduler, GetLimit,          SetLimit,
    LockMemory,   UnlockMemory, RealtimeKitLimits, RealtimeKitMakeRealtime};
