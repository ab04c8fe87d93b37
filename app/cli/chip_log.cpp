// JSON text by hand: the record is flat and small, and every string is escaped as RFC 8259
// asks. Bytes outside printable ASCII go as \u00XX, as the windows show strings (Latin-1),
// so that a file name of any bytes still makes a valid line.
#include "app/cli/chip_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace cli {
namespace {

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void Field(std::string* line, const char* name, const std::string& json) {
    *line += (line->size() > 1 ? ", " : "") + Quoted(name) + ": " + json;
}

} // namespace

std::string LocalTimeNow() {
    char text[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
}

std::string ChipRecordLine(const ChipRecord& r) {
    std::string line = "{";
    Field(&line, "time", Quoted(r.time));
    Field(&line, "host", Quoted(r.host));
    Field(&line, "port", Quoted(r.port));
    Field(&line, "type", Quoted(r.type));
    Field(&line, "command", Quoted(r.command));
    std::string pes = "[";
    for (size_t k = 0; k < r.signature.size(); ++k)
        pes += (k ? ", " : "") + std::to_string(r.signature[k]);
    Field(&line, "signature", pes + "]");
    Field(&line, "map", r.mapFile.empty() ? "null" : Quoted(r.mapFile));
    Field(&line, "checksum", r.mapChecksum ? std::to_string(*r.mapChecksum) : "null");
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

bool AppendChipRecord(const std::string& path, const ChipRecord& record, std::string* error) {
    const std::string line = ChipRecordLine(record);
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    ssize_t written = -1;
    if (fd >= 0) {
        do {
            written = write(fd, line.data(), line.size());
        } while (written < 0 && errno == EINTR);
    }
    const int saved = errno;
    const bool whole = written == static_cast<ssize_t>(line.size());
    if (fd >= 0 && close(fd) != 0 && whole) {
        *error = "the log " + path + " could not be written: " + std::strerror(errno);
        return false;
    }
    if (!whole) {
        *error = "the log " + path + " could not be written: " +
                 (written < 0 ? std::strerror(saved) : "short write");
        return false;
    }
    return true;
}

} // namespace cli
