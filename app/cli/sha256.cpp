// SHA-256 through Nettle, the small cryptography library every Debian system carries (apt
// needs it through GnuTLS): the log needs only this one digest of a few kilobytes per run.
#include "app/cli/sha256.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace cli {

std::string Sha256Hex(const std::string& bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    std::string hex;
    char two[3];
    for (uint8_t byte : digest) {
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}

} // namespace cli
