// The real entries of the libgpiod table. libgpiod keeps the descriptor of a request to
// itself; it is found as the one line handle among the process's descriptors that the request
// added.
#include "port/gpio_calls.h"

#include <dirent.h>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// The process's descriptors that are GPIO line handles (the kernel's v1 interface, which
// libgpiod 1.x uses).
std::set<int> LineHandles() {
    std::set<int> handles;
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return handles;
    while (const dirent* entry = readdir(fds)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[64];
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        if (std::string(target) == "anon_inode:gpio-linehandle")
            handles.insert(std::stoi(entry->d_name));
    }
    closedir(fds);
    return handles;
}

gpiod_chip* OpenChip(const char* name) {
    return gpiod_chip_open_lookup(name);
}
void CloseChip(gpiod_chip* chip) {
    gpiod_chip_close(chip);
}
int GetLines(gpiod_chip* chip, unsigned int* offsets, unsigned int count, gpiod_line_bulk* bulk) {
    return gpiod_chip_get_lines(chip, offsets, count, bulk);
}
int RequestOutputs(gpiod_line_bulk* bulk, const char* consumer, const int* values,
                   int* descriptor) {
    const std::set<int> before = LineHandles();
    const int result = gpiod_line_request_bulk_output(bulk, consumer, values);
    *descriptor = -1;
    if (result == 0)
        for (int fd : LineHandles())
            if (!before.count(fd)) *descriptor = fd;
    return result;
}
int RequestInput(gpiod_line* line, const char* consumer) {
    return gpiod_line_request_input(line, consumer);
}
int SetValues(gpiod_line_bulk* bulk, const int* values) {
    return gpiod_line_set_value_bulk(bulk, values);
}
int GetValue(gpiod_line* line) {
    return gpiod_line_get_value(line);
}
void Release(gpiod_line_bulk* bulk) {
    gpiod_line_release_bulk(bulk);
}

} // namespace

const GpioCalls kRealGpioCalls{OpenChip,     CloseChip, GetLines, RequestOutputs,
                               RequestInput, SetValues, GetValue, Release};

GpioCalls gpiocalls = kRealGpioCalls;
