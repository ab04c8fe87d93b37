// The text is cut out of the input by Load JEDEC's own framing rule, over one byte more than
// Load reads, so that a text the editor would cut is seen. The field scan only looks for
// field letters after "*"; it is no second parser.
#include "app/cli/input_check.h"

#include <unistd.h>

#include <cctype>
#include <string_view>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_file.h"
#include "platform/read_file.h"

namespace cli {

namespace {

// Write GAL and Verify GAL take the editor's text into galbuffer with its terminating NUL.
constexpr std::size_t kLongestText = kGalBufferSize - 1;

bool IsBlank(char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

struct Fields {
    bool fuses = false; // an L or F field
    long qf = -1;       // the last QF count, -1 when none
};

Fields ScanFields(std::string_view text) {
    Fields found;
    std::size_t at = text.find('*');
    while (at != std::string::npos) {
        std::size_t i = at + 1;
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        if (i < text.size() && (text[i] == 'L' || text[i] == 'F')) found.fuses = true;
        if (i < text.size() && text[i] == 'Q') {
            ++i;
            while (i < text.size() && IsBlank(text[i]))
                ++i;
            if (i < text.size() && text[i] == 'F') {
                ++i;
                while (i < text.size() && IsBlank(text[i]))
                    ++i;
                long value = 0;
                bool digits = false;
                while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) &&
                       value < 100000) {
                    value = value * 10 + (text[i++] - '0');
                    digits = true;
                }
                if (digits) found.qf = value;
            }
        }
        at = text.find('*', at + 1);
    }
    return found;
}

} // namespace

std::string RefuseNonRegularFile(const std::string& path) {
    const std::string problem = NotARegularFile(path);
    if (problem.empty()) return "";
    if (problem == "no such file") return path + ": no such file";
    if (problem == "is a directory") return path + " is a directory, not a JEDEC file";
    if (problem.rfind("is ", 0) == 0)
        return path + " " + problem + ", not a JEDEC file: name a regular .jed file";
    return path + ": " + problem;
}

bool ReadInput(int fd, const std::string& name, std::string* bytes, std::string* error) {
    std::string reason;
    if (ReadUpTo(fd, kInputReadLimit, bytes, &reason)) return true;
    *error = name + ": cannot be read (" + reason + ")";
    return false;
}

std::string CheckInputFile(const std::string& path, int type) {
    const std::string refused = RefuseNonRegularFile(path);
    if (!refused.empty()) return refused;
    std::string reason, bytes;
    const int fd = OpenRegularFile(path, &reason);
    if (fd < 0) return path + ": cannot be read (" + reason + ")";
    const bool read = ReadInput(fd, path, &bytes, &reason);
    close(fd);
    if (!read) return reason;
    return CheckInputBytes(path, bytes, type);
}

std::string CheckInputBytes(const std::string& path, const std::string& bytes, int type) {
    const std::string_view text = JEDECTextOfFile(bytes);
    // A text that runs to the end of all that was read goes on beyond what Load takes.
    const bool runsOn =
        bytes.size() >= kInputReadLimit && text.data() + text.size() == bytes.data() + bytes.size();
    if (text.find_first_not_of(" \t\r\n\v\f") == std::string::npos)
        return path + " holds no JEDEC text (the file is empty, or nothing usable follows its STX)";
    if (runsOn)
        return path + ": its JEDEC text runs past the " + std::to_string(kGalBufferSize) +
               " bytes Load JEDEC reads: the fuse map would be cut";
    if (text.size() > kLongestText)
        return path + ": its JEDEC text has " + std::to_string(text.size()) +
               " characters, but Load JEDEC takes at most " + std::to_string(kLongestText) +
               ": the fuse map would be cut";
    const Fields fields = ScanFields(text);
    if (!fields.fuses) return path + " holds no fuse field (L or F): it is not a JEDEC fuse map";
    // No type given (show and test take it from the map's own fuse count): nothing to match.
    if (type == 0) return "";
    const GALINFO& info = galinfo[type];
    // A 22V10-family map may leave out the user signature, its last 64 fuses.
    const bool withoutUES = info.uesfuse + 8 * info.uesbytes == info.fuses;
    if (fields.qf >= 0 && fields.qf != info.fuses && !(withoutUES && fields.qf == info.uesfuse)) {
        std::string has = std::to_string(info.fuses);
        if (withoutUES) has += " (or " + std::to_string(info.uesfuse) + " without the UES)";
        return path + " is a map of " + std::to_string(fields.qf) + " fuses (QF" +
               std::to_string(fields.qf) + "), but a " + info.name + " has " + has +
               ": check --type";
    }
    return "";
}

} // namespace cli
