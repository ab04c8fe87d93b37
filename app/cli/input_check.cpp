// The text is cut out of the file by the same rules as Load JEDEC (a NUL ends it; after an
// STX it runs to the next ETX), but over the whole file, so that a text the editor would cut
// is seen. The field scan only looks for field letters after "*"; it is no second parser.
#include "app/cli/input_check.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/device.h"
#include "device/globals.h"

namespace cli {
namespace {

// Write GAL and Verify GAL take the editor's text into galbuffer with its terminating NUL.
constexpr std::size_t kLongestText = kGalBufferSize - 1;

std::string TextOfFile(const std::string& bytes) {
    std::string text = bytes.substr(0, bytes.find('\0'));
    const std::size_t stx = text.find('\x02');
    if (stx != std::string::npos) {
        text.erase(0, stx + 1);
        const std::size_t etx = text.find('\x03');
        if (etx != std::string::npos) text.erase(etx);
    }
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

struct Fields {
    bool fuses = false; // an L or F field
    long qf = -1;       // the last QF count, -1 when none
};

Fields ScanFields(const std::string& text) {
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

std::string CheckInputFile(const std::string& path, int type) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return path + " is a directory, not a JEDEC file";
    if (!fs::exists(path, ec)) return path + ": no such file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return path + ": cannot be read (check its permissions)";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return path + ": cannot be read";

    const std::string text = TextOfFile(bytes);
    if (text.find_first_not_of(" \t\r\n\v\f") == std::string::npos)
        return path + " holds no JEDEC text (the file is empty, or nothing usable follows its STX)";
    if (text.size() > kLongestText)
        return path + ": its JEDEC text has " + std::to_string(text.size()) +
               " characters, but Load JEDEC takes at most " + std::to_string(kLongestText) +
               ": the fuse map would be cut";
    const Fields fields = ScanFields(text);
    if (!fields.fuses) return path + " holds no fuse field (L or F): it is not a JEDEC fuse map";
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
