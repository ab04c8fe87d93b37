// The recording kernel (see the header). Records are fixed-size entries in an anonymous shared
// mapping, appended under an atomic index, so that a process forked from the test (and its
// guard) adds to the same list with nothing but a memory write and a clock reading.
#include "tests/support/kernel_recorder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/parport.h>
#include <linux/gpio.h>
#include <linux/ppdev.h>
#include <linux/usbdevice_fs.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kMaxCalls = 4096;

struct Entry {
    int pid;
    int64_t nanos;
    char text[80];
};

struct Rule {
    char prefix[32];
    int nth;
    int error; // 0: hang
    bool sticky;
};

} // namespace

struct Shared {
    std::atomic<int> count;
    Entry entries[kMaxCalls];
    Rule rules[4];
    int ruleCount;
    std::atomic<int> seen[4]; // calls matching each rule so far
};

namespace {

Shared* active = nullptr;
const PortDevice* passDevice = nullptr;
void* passContext = nullptr;
uint8_t* statusValue = nullptr;

int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Records the call and applies the rules: 0 to go on, or the errno to fail with.
int Record(const char* text) {
    Shared* s = active;
    const int index = s->count.fetch_add(1);
    if (index < kMaxCalls) {
        Entry& e = s->entries[index];
        e.pid = getpid();
        e.nanos = Now();
        std::snprintf(e.text, sizeof e.text, "%s", text);
    }
    int result = 0;
    for (int i = 0; i < s->ruleCount; i++) {
        Rule& r = s->rules[i];
        if (std::strncmp(text, r.prefix, std::strlen(r.prefix)) != 0) continue;
        const int seen = s->seen[i].fetch_add(1);
        if (seen == r.nth || (r.sticky && seen > r.nth)) {
            if (r.error == 0)
                for (;;)
                    pause();
            result = r.error;
        }
    }
    return result;
}

int Fail(int error) {
    errno = error;
    return -1;
}

int FakeOpen(const char* path, int flags) {
    char text[80];
    std::snprintf(text, sizeof text, "open %s", path);
    if (const int error = Record(text)) return Fail(error);
    // A real descriptor, so that what a process holds can be seen in /proc.
    (void)flags;
    return ::open("/dev/null", O_RDWR | O_CLOEXEC);
}

int FakeClose(int fd) {
    Record("close");
    return ::close(fd);
}

int FakeIoctl(int, unsigned long request, void* argument) {
    char text[80];
    auto* byte = static_cast<uint8_t*>(argument);
    switch (request) {
    case PPWDATA:
        std::snprintf(text, sizeof text, "PPWDATA %02X", *byte);
        break;
    case PPWCONTROL:
        std::snprintf(text, sizeof text, "PPWCONTROL %02X", *byte);
        break;
    case PPRSTATUS:
        std::snprintf(text, sizeof text, "PPRSTATUS");
        break;
    case PPEXCL:
        std::snprintf(text, sizeof text, "PPEXCL");
        break;
    case PPCLAIM:
        std::snprintf(text, sizeof text, "PPCLAIM");
        break;
    case PPRELEASE:
        std::snprintf(text, sizeof text, "PPRELEASE");
        break;
    case USBDEVFS_BULK: {
        // An adapter's guard: the endpoint and the bytes of the transfer.
        const auto* bulk = static_cast<const usbdevfs_bulktransfer*>(argument);
        int n = std::snprintf(text, sizeof text, "USBDEVFS_BULK %02X", bulk->ep);
        for (unsigned i = 0; i < bulk->len && n < 70; i++)
            n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " %02X",
                               static_cast<const uint8_t*>(bulk->data)[i]);
        break;
    }
    case USBDEVFS_CONTROL: {
        const auto* control = static_cast<const usbdevfs_ctrltransfer*>(argument);
        std::snprintf(text, sizeof text, "USBDEVFS_CONTROL %02X %02X %04X %04X",
                      control->bRequestType, control->bRequest, control->wValue, control->wIndex);
        break;
    }
    case GPIOHANDLE_SET_LINE_VALUES_IOCTL: {
        const auto* values = static_cast<const gpiohandle_data*>(argument);
        int n = std::snprintf(text, sizeof text, "GPIOHANDLE_SET_LINE_VALUES");
        for (int i = 0; i < 4; i++)
            n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " %d",
                               values->values[i]);
        break;
    }
    default:
        std::snprintf(text, sizeof text, "ioctl %lX", request);
    }
    if (const int error = Record(text)) return Fail(error);
    if (request == PPWDATA && passDevice) passDevice->writeData(passContext, *byte);
    if (request == PPWCONTROL && passDevice) passDevice->writeControl(passContext, *byte);
    if (request == PPRSTATUS)
        *byte = passDevice ? passDevice->readStatus(passContext) : *statusValue;
    return 0;
}

int FakeIoperm(unsigned long from, unsigned long count, int on) {
    char text[80];
    std::snprintf(text, sizeof text, "ioperm %04lX %lu %d", from, count, on);
    if (const int error = Record(text)) return Fail(error);
    return 0;
}

// Direct I/O has one port in the tests: the registers are told apart by the address's
// offset from a base that is a multiple of 4, as every parallel-port base is.
uint8_t FakeInb(uint16_t address) {
    char text[80];
    std::snprintf(text, sizeof text, "inb %04X", address);
    Record(text);
    return passDevice ? passDevice->readStatus(passContext) : *statusValue;
}

void FakeOutb(uint8_t value, uint16_t address) {
    char text[80];
    std::snprintf(text, sizeof text, "outb %04X %02X", address, value);
    Record(text);
    if (!passDevice) return;
    if ((address & 3) == 0) passDevice->writeData(passContext, value);
    if ((address & 3) == 2) passDevice->writeControl(passContext, value);
}

constexpr KernelCalls kFake{FakeOpen, FakeClose, FakeIoctl, FakeIoperm, FakeInb, FakeOutb};

} // namespace

KernelRecorder::KernelRecorder() : saved_(kernelcalls) {
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    shared_ = new (memory) Shared{};
    active = shared_;
    statusValue = &status;
    passDevice = nullptr;
    kernelcalls = kFake;
}

KernelRecorder::~KernelRecorder() {
    kernelcalls = saved_;
    active = nullptr;
    passDevice = nullptr;
    munmap(shared_, sizeof(Shared));
}

void KernelRecorder::FailAt(const std::string& prefix, int nth, int error, bool sticky) {
    Rule& r = shared_->rules[shared_->ruleCount++];
    std::snprintf(r.prefix, sizeof r.prefix, "%s", prefix.c_str());
    r.nth = nth;
    r.error = error;
    r.sticky = sticky;
}

void KernelRecorder::HangAt(const std::string& prefix, int nth) {
    FailAt(prefix, nth, 0);
}

void KernelRecorder::PassTo(const PortDevice* device, void* context) {
    passDevice = device;
    passContext = context;
}

std::vector<RecordedCall> KernelRecorder::Calls() const {
    std::vector<RecordedCall> calls;
    const int count = std::min(shared_->count.load(), kMaxCalls);
    for (int i = 0; i < count; i++)
        calls.push_back(
            {shared_->entries[i].pid, shared_->entries[i].nanos, shared_->entries[i].text});
    return calls;
}

std::string KernelRecorder::Texts(int pid) const {
    std::string out;
    for (const RecordedCall& call : Calls()) {
        if (pid != 0 && call.pid != pid) continue;
        if (!out.empty()) out += ", ";
        out += call.text;
    }
    return out;
}

int KernelRecorder::Count(const std::string& prefix) const {
    int count = 0;
    for (const RecordedCall& call : Calls())
        count += call.text.rfind(prefix, 0) == 0;
    return count;
}
