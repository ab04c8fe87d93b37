// The serial file holds one line, the next number in decimal. It is opened and locked with
// flock for each number drawn and rewritten in place before the lock goes: a file rewritten by
// rename would leave a second run locking the old, unlinked file.
#include "app/cli/serial_number.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cli {
namespace {

bool ParseNumber(const std::string& text, uint64_t* value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    *value = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

std::string Reason(const std::string& file) {
    return "the serial file " + file + ": " + std::strerror(errno);
}

} // namespace

bool ParseSerialStart(const std::string& text, SerialPlan* plan, std::string* error) {
    const size_t colon = text.find(':');
    uint64_t start = 0, step = 1;
    const bool ok = ParseNumber(text.substr(0, colon), &start) &&
                    (colon == std::string::npos || ParseNumber(text.substr(colon + 1), &step)) &&
                    step >= 1;
    if (!ok) {
        *error = "--serial " + text + ": give START or START:STEP in decimal, STEP at least 1";
        return false;
    }
    plan->given = true;
    plan->start = start;
    plan->step = step;
    return true;
}

bool ParseSerialFormat(const std::string& text, SerialFormat* format, std::string* error) {
    if (text == "decimal") *format = SerialFormat::Decimal;
    else if (text == "hex") *format = SerialFormat::Hex;
    else if (text == "binary") *format = SerialFormat::Binary;
    else {
        *error = "--serial-format " + text + ": give decimal, hex or binary";
        return false;
    }
    return true;
}

bool SerialBytes(uint64_t number, SerialFormat format, int bytes, const char* typeName,
                 std::vector<uint8_t>* out, std::string* error) {
    out->assign(static_cast<size_t>(bytes), 0);
    if (format == SerialFormat::Binary) {
        for (int k = bytes - 1; k >= 0 && number; --k, number >>= 8)
            (*out)[static_cast<size_t>(k)] = static_cast<uint8_t>(number & 0xFF);
        if (number == 0) return true;
    } else {
        char digits[32];
        std::snprintf(digits, sizeof digits,
                      format == SerialFormat::Hex ? "%" PRIX64 : "%" PRIu64, number);
        const int length = static_cast<int>(std::strlen(digits));
        if (length <= bytes) {
            for (int k = 0; k < bytes; ++k)
                (*out)[static_cast<size_t>(k)] =
                    static_cast<uint8_t>(k < bytes - length ? '0' : digits[k - (bytes - length)]);
            return true;
        }
        *error = "serial number " + std::string(digits) + " has " + std::to_string(length) +
                 (format == SerialFormat::Hex ? " hex" : " decimal") + " digits; the " + typeName +
                 "'s UES holds " + std::to_string(bytes);
        return false;
    }
    *error = "serial number does not fit the " + std::string(typeName) + "'s " +
             std::to_string(bytes) + " UES bytes";
    return false;
}

SerialSource::~SerialSource() {
    Unlock();
}

void SerialSource::Unlock() {
    if (fd_ >= 0) close(fd_); // closing drops the flock
    fd_ = -1;
}

std::optional<uint64_t> SerialSource::Draw(std::string* error) {
    if (out_) return out_;
    if (!plan_.file.empty()) {
        fd_ = open(plan_.file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) {
            *error = Reason(plan_.file);
            Unlock();
            return std::nullopt;
        }
        char text[64] = "";
        const ssize_t got = pread(fd_, text, sizeof text - 1, 0);
        std::string line(text, got > 0 ? static_cast<size_t>(got) : 0);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // A new, empty file starts at --serial's START.
        if (!line.empty() && !ParseNumber(line, &next_)) {
            *error = "the serial file " + plan_.file + " holds \"" + line +
                     "\", not the next serial number";
            Unlock();
            return std::nullopt;
        }
    }
    out_ = next_;
    return out_;
}

bool SerialSource::Consumed(std::string* error) {
    if (!out_) return true;
    used_.push_back(*out_);
    next_ = *out_ + plan_.step;
    out_.reset();
    if (fd_ < 0) return true;
    const std::string line = std::to_string(next_) + "\n";
    const bool written = ftruncate(fd_, 0) == 0 &&
                         pwrite(fd_, line.data(), line.size(), 0) ==
                             static_cast<ssize_t>(line.size()) &&
                         fsync(fd_) == 0;
    if (!written) *error = Reason(plan_.file);
    Unlock();
    return written;
}

void SerialSource::Returned() {
    out_.reset();
    Unlock();
}

} // namespace cli
