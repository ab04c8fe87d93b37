// Version information read back from a program file: the block of version_block.h, found by
// its magic. The magic is put together here at run time from its masked bytes, so this code
// never holds the magic itself and a scan of this program's file finds only the real block.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/version_block.h"

namespace {

// Larger than any real block; a bigger count means the bytes only look like a block.
constexpr uint32_t kMaxCount = 0x10000;

std::string Magic() {
    // Read through volatile, the mask cannot be folded into the code at compile time: an
    // optimised build would otherwise hold the magic as immediates in its instructions, and
    // the scan would meet those before the real block.
    const volatile unsigned char mask = kVersionMagicMask;
    std::string magic(8, '\0');
    for (size_t i = 0; i < 8; ++i)
        magic[i] = static_cast<char>(kVersionMagicMasked[i] ^ mask);
    return magic;
}

// The whole block (magic, count, texts) of the file, or empty.
std::string ReadBlock(const char* path) {
    if (!path) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0) return {};
    std::string content(static_cast<size_t>(size), '\0');
    in.seekg(0);
    in.read(content.data(), size);
    content.resize(static_cast<size_t>(in.gcount()));
    const std::string magic = Magic();
    for (size_t at = content.find(magic); at != std::string::npos;
         at = content.find(magic, at + 1)) {
        if (content.size() - at < 12) break;
        uint32_t count = 0;
        for (int i = 0; i < 4; ++i)
            count |= static_cast<uint32_t>(static_cast<unsigned char>(content[at + 8 + i]))
                     << (8 * i);
        if (count == 0 || count > kMaxCount || content.size() - at - 12 < count) continue;
        return content.substr(at, 12 + count);
    }
    return {};
}

uint32_t CountOf(const unsigned char* block) {
    uint32_t count = 0;
    for (int i = 0; i < 4; ++i)
        count |= static_cast<uint32_t>(block[8 + i]) << (8 * i);
    return count;
}

bool SamePath(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return *a == *b;
}

} // namespace

DWORD GetFileVersionInfoSize(const char* path, DWORD* handle) {
    if (handle) *handle = 0;
    return static_cast<DWORD>(ReadBlock(path).size());
}

BOOL GetFileVersionInfo(const char* path, DWORD, DWORD size, void* data) {
    if (!data) return FALSE;
    const std::string block = ReadBlock(path);
    if (block.empty() || size < block.size()) return FALSE;
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValue(const void* block, const char* subBlock, void** value, UINT* length) {
    if (!block || !subBlock) return FALSE;
    const auto* bytes = static_cast<const unsigned char*>(block);
    if (std::memcmp(bytes, Magic().data(), 8) != 0) return FALSE;
    const uint32_t count = CountOf(bytes);
    const char* text = reinterpret_cast<const char*>(bytes + 12);
    const char* end = text + count;
    while (text < end && *text) {
        const char* key = text;
        const char* keyEnd = static_cast<const char*>(std::memchr(key, '\0', end - key));
        if (!keyEnd || keyEnd + 1 >= end) return FALSE;
        const char* val = keyEnd + 1;
        const char* valEnd = static_cast<const char*>(std::memchr(val, '\0', end - val));
        if (!valEnd) return FALSE;
        if (SamePath(key, subBlock)) {
            if (value) *value = const_cast<char*>(val);
            if (length) *length = static_cast<UINT>(*val ? valEnd - val + 1 : 0);
            return TRUE;
        }
        text = valEnd + 1;
    }
    return FALSE;
}

std::string MakeVersionBlock(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string texts;
    for (const auto& [key, val] : entries) {
        texts += key;
        texts += '\0';
        texts += val;
        texts += '\0';
    }
    texts += '\0';
    std::string block = Magic();
    for (int i = 0; i < 4; ++i)
        block += static_cast<char>((texts.size() >> (8 * i)) & 0xFF);
    return block + texts;
}
