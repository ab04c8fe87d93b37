// The serial file holds one line, the next number in decimal. It is locked with flock only to
// read and rewrite that line, and rewritten in place (the new text first, then cut to its
// length, so the file never reads empty): a file replaced by rename would leave another run
// locking the old, unlinked file. Its contents are never shown: a wrong file may hold
// anything, terminal escapes included.
#include "app/cli/serial_number.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/interrupt.h"

namespace cli {
namespace {

bool ParseNumber(const std::string& text, uint64_t* value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    *value = std::strtoull(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

const char* KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

bool LockWaiting(int fd, int how) {
    while (flock(fd, how) != 0) {
        if (errno != EINTR) return false;
        PollInterrupt(); // Ctrl-C while another board holds the lock ends the run here
    }
    return true;
}

constexpr const char* kLargest = "18446744073709551615";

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

std::optional<uint64_t> NumberOfSerialBytes(const std::vector<uint8_t>& bytes,
                                            SerialFormat format) {
    uint64_t number = 0;
    for (uint8_t b : bytes) {
        if (format == SerialFormat::Binary) {
            if (number >> 56) return std::nullopt;
            number = number << 8 | b;
            continue;
        }
        const bool hex = format == SerialFormat::Hex;
        int digit = -1;
        if (b >= '0' && b <= '9') digit = b - '0';
        else if (hex && b >= 'A' && b <= 'F') digit = b - 'A' + 10;
        const uint64_t base = hex ? 16 : 10;
        if (digit < 0 || number > (UINT64_MAX - static_cast<uint64_t>(digit)) / base)
            return std::nullopt;
        number = number * base + static_cast<uint64_t>(digit);
    }
    return number;
}

SerialSource::SerialSource(SerialPlan plan, int uesBytes, std::string typeName)
    : plan_(std::move(plan)), uesBytes_(uesBytes), typeName_(std::move(typeName)),
      next_(plan_.start) {}

SerialSource::~SerialSource() {
    Finish();
}

// The file open and locked; -1 having said why it cannot be the serial file. A missing file
// is made, holding --serial's START.
int SerialSource::OpenLocked(std::string* error) {
    const std::string& name = plan_.file;
    const auto refuse = [&](const std::string& why) {
        *error = "the serial file " + name + (why[0] == ':' ? "" : " ") + why;
        return -1;
    };
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) {
        if (errno != ENOENT) return refuse(std::string(": ") + std::strerror(errno));
        // Made whole under another name and linked in, so that a run starting at the same
        // moment never finds it empty; a link that finds the name taken leaves the other's.
        const std::string made = name + ".new." + std::to_string(getpid());
        const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return refuse(std::string("could not be made: ") + std::strerror(errno));
        const std::string line = std::to_string(plan_.start) + "\n";
        bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                       fsync(fd) == 0;
        written = close(fd) == 0 && written && (link(made.c_str(), name.c_str()) == 0 || errno == EEXIST);
        const int saved = errno;
        unlink(made.c_str());
        if (!written) return refuse(std::string("could not be made: ") + std::strerror(saved));
    } else if (!S_ISREG(st.st_mode)) {
        return refuse(std::string("is ") + KindOfFile(st.st_mode) +
                      ", not a regular file holding the next serial number");
    }
    // O_NONBLOCK: a FIFO put in its place since the stat must not hang the open.
    const int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return refuse(std::string(": ") + std::strerror(errno));
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return refuse(std::string("is ") + KindOfFile(st.st_mode) +
                      ", not a regular file holding the next serial number");
    }
    // Root may write any file; a file nobody may write is still not to be rewritten.
    if ((st.st_mode & 0222) == 0) {
        close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return refuse(std::string("is read-only (mode ") + mode +
                      "): the next number could not be kept in it");
    }
    if (!LockWaiting(fd, LOCK_EX)) {
        close(fd);
        return refuse(std::string("cannot be locked: ") + std::strerror(errno));
    }
    return fd;
}

bool SerialSource::ReadNext(int fd, uint64_t* next, std::string* error) {
    char text[48];
    const ssize_t got = pread(fd, text, sizeof text, 0);
    if (got < 0) {
        *error = "the serial file " + plan_.file + " cannot be read: " + std::strerror(errno);
        return false;
    }
    std::string line(text, static_cast<size_t>(got));
    if (line.empty()) {
        *error = "the serial file " + plan_.file +
                 " is empty: it must hold the next serial number (a cut file would start the "
                 "numbers again); write the number into it";
        return false;
    }
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.resize(line.size() - 2);
    else if (line.back() == '\n') line.pop_back();
    const bool digits = !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
    if (static_cast<size_t>(got) < sizeof text && digits && !ParseNumber(line, next)) {
        *error = "the serial file " + plan_.file + " holds a number past 2^64-1 (" + kLargest + ")";
        return false;
    }
    if (static_cast<size_t>(got) == sizeof text || !digits) {
        *error = "the serial file " + plan_.file +
                 " does not hold one decimal number, the next serial number (its contents are "
                 "not shown)";
        return false;
    }
    return true;
}

bool SerialSource::Fits(uint64_t number, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!SerialBytes(number, plan_.format, uesBytes_, typeName_.c_str(), &bytes, error))
        return false;
    if (number > UINT64_MAX - plan_.step) {
        *error = "serial number " + std::to_string(number) + ": the number after it would pass " +
                 "2^64-1 (" + kLargest + "); no number can be kept after it";
        return false;
    }
    return true;
}

bool SerialSource::Check(std::string* error) {
    if (plan_.file.empty()) return Fits(next_, error);
    const int fd = OpenLocked(error);
    if (fd < 0) return false;
    uint64_t next = 0;
    const bool ok = ReadNext(fd, &next, error) && Fits(next, error);
    close(fd); // closing drops the lock
    if (!ok && error->rfind("serial number ", 0) == 0)
        *error = "the serial file " + plan_.file + ": its next " + *error;
    return ok;
}

std::optional<uint64_t> SerialSource::Draw(std::string* error) {
    if (out_) return out_;
    if (!pool_.empty()) { // a number this run's failed chip gave back
        const auto lowest = std::min_element(pool_.begin(), pool_.end());
        out_ = *lowest;
        pool_.erase(lowest);
        return out_;
    }
    if (plan_.file.empty()) {
        if (!Fits(next_, error)) {
            exhausted_ = true;
            return std::nullopt;
        }
        out_ = next_;
        next_ += plan_.step;
        return out_;
    }
    const int fd = OpenLocked(error);
    if (fd < 0) return std::nullopt;
    uint64_t next = 0;
    bool ok = ReadNext(fd, &next, error);
    if (ok && !Fits(next, error)) {
        exhausted_ = true;
        ok = false;
    }
    if (ok) {
        const std::string line = std::to_string(next + plan_.step) + "\n";
        ok = pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()) &&
             ftruncate(fd, static_cast<off_t>(line.size())) == 0 && fsync(fd) == 0;
        if (!ok)
            *error = "the serial file " + plan_.file + " could not be rewritten: " +
                     std::strerror(errno);
    }
    close(fd);
    if (!ok) return std::nullopt;
    out_ = next;
    return out_;
}

bool SerialSource::Consumed(std::string*) {
    if (!out_) return true;
    used_.push_back(*out_);
    out_.reset();
    return true;
}

void SerialSource::Returned() {
    if (!out_) return;
    const uint64_t number = *out_;
    out_.reset();
    if (!GiveBack(number)) pool_.push_back(number);
}

// The number goes back into the file when it is the one drawn last from it.
bool SerialSource::GiveBack(uint64_t number) {
    if (plan_.file.empty()) {
        if (next_ != number + plan_.step) return false;
        next_ = number;
        return true;
    }
    std::string error;
    const int fd = OpenLocked(&error);
    if (fd < 0) return false;
    uint64_t next = 0;
    bool back = ReadNext(fd, &next, &error) && next == number + plan_.step;
    if (back) {
        const std::string line = std::to_string(number) + "\n";
        // The shorter text is cut to its length only after it is written: the file never
        // reads empty.
        back = pwrite(fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()) &&
               ftruncate(fd, static_cast<off_t>(line.size())) == 0 && fsync(fd) == 0;
    }
    close(fd);
    return back;
}

std::vector<uint64_t> SerialSource::Finish() {
    Returned();
    std::vector<uint64_t> kept;
    std::sort(pool_.begin(), pool_.end(), std::greater<>());
    for (uint64_t number : pool_)
        if (!GiveBack(number)) kept.push_back(number);
    pool_.clear();
    std::sort(kept.begin(), kept.end());
    return kept;
}

} // namespace cli
