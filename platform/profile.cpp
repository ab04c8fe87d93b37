// The profile file, read whole for every call and rewritten whole for every write. A write
// changes one line (or adds one, or a section) and keeps every other line byte for byte,
// then replaces the file by renaming a finished temporary file over it, so a crash in the
// middle never leaves half a profile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine_internal.h"
#include "platform/profile.h"

namespace {

std::string overridePath;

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

// The lines of the file without their line ends ("\r" of a CR LF file stays on the line
// and is trimmed where names and values are compared).
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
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
    const std::vector<std::string> lines = ReadLines(ProfilePath());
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

bool ReplaceFile(const std::string& path, const std::string& content) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!MakeDirectories(dir)) return false;
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    fchmod(fd, 0644);
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    const bool ok = done == content.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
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
    const std::string path = ProfilePath();
    std::vector<std::string> lines = ReadLines(path);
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
    return ReplaceFile(path, content) ? TRUE : FALSE;
}

void SetProfilePath(const std::string& path) {
    overridePath = path;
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
}
} // namespace engine::detail
