// The JSON text of --json; standard output is flushed at the end of the run as for any data.
#include "app/cli/json_output.h"

#include <cstdio>

namespace cli {

std::string JsonString(const std::string& text) {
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

std::string JsonHexByte(uint8_t byte) {
    char two[8];
    std::snprintf(two, sizeof two, "\"%02X\"", byte);
    return two;
}

std::string JsonArray(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t k = 0; k < items.size(); ++k)
        out += (k ? ", " : "") + items[k];
    return out + "]";
}

JsonObject& JsonObject::Raw(const std::string& key, const std::string& json) {
    members_ += (members_.empty() ? "" : ", ") + JsonString(key) + ": " + json;
    return *this;
}

JsonObject& JsonObject::Text(const std::string& key, const std::string& value) {
    return Raw(key, JsonString(value));
}

JsonObject& JsonObject::Number(const std::string& key, long value) {
    return Raw(key, std::to_string(value));
}

JsonObject& JsonObject::Bool(const std::string& key, bool value) {
    return Raw(key, value ? "true" : "false");
}

void PrintJson(const JsonObject& object) {
    std::printf("%s\n", object.Str().c_str());
}

} // namespace cli
