// What --json prints: one JSON object on standard output for a program to read, in place of
// the lines for a person. Objects are built as text by hand, member by member, since they are
// small and flat apart from a few arrays; every string is escaped as RFC 8259 asks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// A JSON string: quotes, backslashes and bytes outside printable ASCII escaped (\u00XX, the
// byte as Latin-1, so that a file name of any bytes stays valid JSON).
std::string JsonString(const std::string& text);
// Two hex digits, upper case, as a JSON string: "1A".
std::string JsonHexByte(uint8_t byte);
// [a, b, c] from members that are JSON already.
std::string JsonArray(const std::vector<std::string>& items);

class JsonObject {
  public:
    JsonObject& Text(const std::string& key, const std::string& value);
    JsonObject& Number(const std::string& key, long value);
    JsonObject& Bool(const std::string& key, bool value);
    JsonObject& Raw(const std::string& key, const std::string& json); // JSON already
    std::string Str() const { return "{" + members_ + "}"; }

  private:
    std::string members_;
};

// Prints the object and a newline on standard output.
void PrintJson(const JsonObject& object);

} // namespace cli
