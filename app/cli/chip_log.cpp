// JSON text by hand: the record is flat and small, and every string is escaped as RFC 8259
// asks. Names go in UTF-8 as given; a byte that is not part of valid UTF-8 goes as \u00XX
// (read as Latin-1), so that a file name of any bytes still makes a valid line.
#include "app/cli/chip_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "port/interrupt.h"

namespace cli {
namespace {

// The length of the valid UTF-8 sequence at `at` (shortest form, no surrogates), 0 if none.
size_t Utf8Length(const std::string& text, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(at);
    size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (c >= 0xF5) length = 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
    const unsigned char second = byte(at + 1);
    if (c == 0xE0 && second < 0xA0) return 0; // overlong
    if (c == 0xED && second >= 0xA0) return 0; // a surrogate
    if (c == 0xF0 && second < 0x90) return 0;  // overlong
    if (c == 0xF4 && second >= 0x90) return 0; // past U+10FFFF
    return length;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x80 && Utf8Length(text, at)) {
            const size_t length = Utf8Length(text, at);
            out += text.substr(at, length);
            at += length;
            continue;
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
        ++at;
    }
    return out + "\"";
}

void Field(std::string* line, const char* name, const std::string& json) {
    *line += (line->size() > 1 ? ", " : "") + Quoted(name) + ": " + json;
}

// The log of the run, once OpenChipLog has opened it.
struct OpenLog {
    std::string path;
    int fd = -1;
    bool regular = false;
} theLog;
bool appendFailed = false;

bool LockWaiting(int fd) {
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
        PollInterrupt();
    }
    return true;
}

// `bytes` appended whole, or false with the file as it was: a short write on a regular file
// is cut off again under the lock, so no torn line stays for the next record to be glued to.
bool AppendWhole(const OpenLog& log, const std::string& bytes, bool takeBack,
                 std::string* error) {
    const std::string head = "the log " + log.path + " ";
    if (log.regular && !LockWaiting(log.fd)) {
        *error = head + "cannot be locked: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool sized = log.regular && fstat(log.fd, &st) == 0;
    size_t done = 0;
    int failure = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(log.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
    }
    if (failure == 0 && log.regular && fdatasync(log.fd) != 0) failure = errno;
    bool left = false; // part of the line is still in the file
    if ((failure != 0 || takeBack) && done > 0) {
        left = !(sized && ftruncate(log.fd, st.st_size) == 0);
    }
    if (log.regular) flock(log.fd, LOCK_UN);
    if (failure == 0) return true;
    appendFailed = true;
    *error = head + "could not take the whole line (" + std::strerror(failure) + ")" +
             (left ? "; a partial line is left at its end" : done ? "; the partial line was removed" : "");
    return false;
}

} // namespace

std::string LocalTimeNow() {
    char text[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return text;
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string time = text;
    if (time.size() >= 5) time.insert(time.size() - 2, ":"); // +0100 -> +01:00
    return time;
}

bool ChipLogFailed() {
    return appendFailed;
}

bool SignatureOfEmptySocket(const uint8_t* pes, int bytes) {
    bool ones = true, zeros = true;
    for (int k = 0; k < bytes; ++k) {
        ones = ones && pes[k] == 0xFF;
        zeros = zeros && pes[k] == 0x00;
    }
    return bytes > 0 && (ones || zeros);
}

std::string ChipRecordLine(const ChipRecord& r) {
    std::string line = "{";
    Field(&line, "time", Quoted(r.time));
    Field(&line, "host", Quoted(r.host));
    Field(&line, "port", Quoted(r.port));
    Field(&line, "type", Quoted(r.type));
    Field(&line, "command", Quoted(r.command));
    std::string pes;
    char two[4];
    for (uint8_t b : r.signature) {
        std::snprintf(two, sizeof two, "%02X", b);
        pes += (pes.empty() ? "" : " ") + std::string(two);
    }
    Field(&line, "signature", r.signature.empty() ? "null" : Quoted(pes));
    Field(&line, "map", r.mapFile.empty() ? "null" : Quoted(r.mapFile));
    char checksum[8] = "";
    if (r.mapChecksum) std::snprintf(checksum, sizeof checksum, "%04X", *r.mapChecksum & 0xFFFF);
    Field(&line, "checksum", r.mapChecksum ? Quoted(checksum) : "null");
    Field(&line, "sha256", r.mapSha256.empty() ? "null" : Quoted(r.mapSha256));
    Field(&line, "serial", r.serial ? std::to_string(*r.serial) : "null");
    Field(&line, "pulse_ms", r.pulseMs ? std::to_string(*r.pulseMs) : "null");
    Field(&line, "result", Quoted(r.result));
    Field(&line, "reason", Quoted(r.reason));
    Field(&line, "differing_fuses", std::to_string(r.differing));
    std::string first = "[";
    for (size_t k = 0; k < r.firstDiffering.size(); ++k)
        first += (k ? ", " : "") + Quoted(r.firstDiffering[k]);
    Field(&line, "first_differing", first + "]");
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", r.seconds);
    Field(&line, "seconds", seconds);
    Field(&line, "version", Quoted(r.version));
    return line + "}\n";
}

bool OpenChipLog(const std::string& path, std::string* error) {
    // A file size limit is a full disk to this program: the write fails and is told, instead
    // of SIGXFSZ ending the program in the middle of a chip.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string head = "the log " + path + " ";
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *error = head + "is a directory";
            return false;
        }
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode)) {
            *error = head + "is a device, not a file that keeps the record";
            return false;
        }
        if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
            *error = head + "is read-only: no chip's record could be kept";
            return false;
        }
    }
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        *error = head + "cannot be opened: " + std::strerror(errno) + "; no chip was touched";
        return false;
    }
    OpenLog log{path, fd, fstat(fd, &st) == 0 && S_ISREG(st.st_mode)};
    // A line's worth, written and taken back: a full disk refuses the run now, not after a
    // chip. Only a regular file can take it back; elsewhere the first record is the test.
    if (log.regular) {
        const std::string probe(1024, ' ');
        if (!AppendWhole(log, probe + "\n", true, error)) {
            close(fd);
            *error += "; no chip was touched";
            return false;
        }
    }
    if (theLog.fd >= 0) close(theLog.fd);
    theLog = log;
    return true;
}

bool AppendChipRecord(const std::string& path, const ChipRecord& record, std::string* error) {
    const std::string line = ChipRecordLine(record);
    if (theLog.fd >= 0 && theLog.path == path) return AppendWhole(theLog, line, false, error);
    OpenLog once{path, open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY,
                            0644)};
    if (once.fd < 0) {
        *error = "the log " + path + " cannot be opened: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    once.regular = fstat(once.fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool whole = AppendWhole(once, line, false, error);
    close(once.fd);
    return whole;
}

} // namespace cli
