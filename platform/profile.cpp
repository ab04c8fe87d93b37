// The profile file, read whole for every call and rewritten whole for every write. A write
// changes one line (or adds one, or a section) and keeps every other line byte for byte,
// then replaces the file through the one file replacer, so a crash in the middle never
// leaves half a profile. A profile that cannot be read whole is never rewritten: the lines
// that could not be read would be lost.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine_internal.h"
#include "platform/profile.h"
#include "platform/read_file.h"
#include "platform/replace_file.h"

namespace {

std::string overridePath;
std::optional<std::string> memory; // the profile's text while it lives in memory

// Far more than any WIN.INI; a larger file is not a profile this program wrote.
constexpr std::size_t kLargestProfile = 1 << 20;

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The lines of the profile without their line ends ("\r" of a CR LF file stays on the line
// and is trimmed where names and values are compared). A missing file is an empty profile;
// false when the file exists but cannot be read whole.
bool ReadLines(std::vector<std::string>* lines) {
    std::string text;
    if (memory) {
        text = *memory;
    } else {
        const std::string path = ProfilePath();
        std::string error;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;
        if (!ReadRegularFile(path, kLargestProfile + 1, &text, &error) ||
            text.size() > kLargestProfile)
            return false;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// "[name]" gives name; other lines give nothing.
bool SectionName(const std::string& line, std::string* name) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    *name = Trim(std::string_view(t).substr(1, close - 1));
    return true;
}

// "key=value" gives key and value; comments and other lines give nothing.
bool KeyValue(const std::string& line, std::string* key, std::string* value) {
    const std::string t = Trim(line);
    if (t.empty() || t[0] == ';') return false;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    *key = Trim(std::string_view(t).substr(0, eq));
    *value = Trim(std::string_view(t).substr(eq + 1));
    return true;
}

struct Place {
    int section = -1;    // line of the section header
    int sectionEnd = -1; // one past the section's last non-blank line
    int key = -1;        // line of the key
};

Place Locate(const std::vector<std::string>& lines, const char* section, const char* key) {
    Place place;
    bool inside = false;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        std::string name, k, v;
        if (SectionName(lines[static_cast<size_t>(i)], &name)) {
            if (inside) break; // the first section of that name is the one in use
            inside = SameName(name, section);
            if (inside) {
                place.section = i;
                place.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inside) continue;
        if (!Trim(lines[static_cast<size_t>(i)]).empty()) place.sectionEnd = i + 1;
        if (key && place.key < 0 && KeyValue(lines[static_cast<size_t>(i)], &k, &v) &&
            SameName(k, key))
            place.key = i;
    }
    return place;
}

bool Lookup(const char* section, const char* key, std::string* value) {
    if (!section || !key) return false;
    std::vector<std::string> lines;
    if (!ReadLines(&lines)) return false;
    const Place place = Locate(lines, section, key);
    if (place.key < 0) return false;
    std::string k;
    return KeyValue(lines[static_cast<size_t>(place.key)], &k, value);
}

bool MakeDirectories(const std::string& dir) {
    if (dir.empty()) return true;
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(dir.substr(0, slash)))
        return false;
    return mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

UINT GetProfileInt(const char* section, const char* key, int fallback) {
    std::string value;
    if (!Lookup(section, key, &value)) return static_cast<UINT>(fallback);
    // The leading decimal number, with an optional sign; 0 when there are no digits.
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    long n = 0;
    while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])) && n < 0x7FFFFFFF)
        n = n * 10 + (value[i++] - '0');
    return static_cast<UINT>(negative ? -n : n);
}

int GetProfileString(const char* section, const char* key, const char* fallback, char* out,
                     int capacity) {
    std::string value;
    if (!Lookup(section, key, &value)) value = fallback ? fallback : "";
    if (!out || capacity <= 0) return 0;
    const int n = std::min<int>(static_cast<int>(value.size()), capacity - 1);
    std::memcpy(out, value.data(), static_cast<size_t>(n));
    out[n] = '\0';
    return n;
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
    if (!section) return FALSE;
    std::vector<std::string> lines;
    if (!ReadLines(&lines)) return FALSE;
    const Place place = Locate(lines, section, key);
    const auto at = [&](int i) { return lines.begin() + i; };
    if (!key) {
        // No key: the whole section goes, as on the original platform.
        if (place.section >= 0) lines.erase(at(place.section), at(place.sectionEnd));
    } else if (!value) {
        if (place.key >= 0) lines.erase(at(place.key));
    } else {
        const std::string line = std::string(key) + "=" + value;
        if (place.key >= 0) {
            lines[static_cast<size_t>(place.key)] = line;
        } else if (place.section >= 0) {
            lines.insert(at(place.sectionEnd), line);
        } else {
            if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
            std::string header = "[";
            header.append(section).append("]");
            lines.push_back(header);
            lines.push_back(line);
        }
    }
    std::string content;
    for (const std::string& l : lines)
        content += l + "\n";
    if (memory) {
        *memory = content;
        return TRUE;
    }
    const std::string path = ProfilePath();
    const size_t slash = path.find_last_of('/');
    std::string error;
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash)))
        return FALSE;
    return ReplaceFile(path, content, &error) ? TRUE : FALSE;
}

void SetProfilePath(const std::string& path) {
    overridePath = path;
    memory.reset();
}

void MoveProfileToMemory(bool keepText) {
    std::vector<std::string> lines;
    std::string text;
    memory.reset();
    if (keepText && ReadLines(&lines))
        for (const std::string& line : lines)
            text += line + "\n";
    memory = text;
}

std::string ProfilePath() {
    if (!overridePath.empty()) return overridePath;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/morvenix/win.ini";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/morvenix/win.ini";
}

namespace engine::detail {
void ResetProfile() {
    overridePath.clear();
    memory.reset();
}
} // namespace engine::detail
