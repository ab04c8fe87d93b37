// The program's version information, embedded in the executable as one block: the magic of
// platform/version_block.h, a 32-bit little-endian byte count, then (query path, value) text
// pairs and an empty text. The About box reads it back from the executable file by its path,
// so the block must survive linking: it has external linkage, is marked used, and
// KeepVersionBlock (called where the version is read: --version and the About box) reads it.
#include "notice/version_info.h"

#include <array>
#include <cstddef>

#include "notice/project.h"
#include "platform/version_block.h"

namespace {

// The values the About box shows; the version is the project's, from the build. The program
// file on Linux is "morvenix"; the names below are the ones the program has always reported
// about itself.
constexpr char kEntries[] = "\\StringFileInfo\\040904E4\\CompanyName\0"
                            "Morvenix Bench Tools\0"
                            "\\StringFileInfo\\040904E4\\FileDescription\0"
                            "Morvenix\0"
                            "\\StringFileInfo\\040904E4\\FileVersion\0" MORVENIX_VERSION "\0"
                            "\\StringFileInfo\\040904E4\\InternalName\0"
                            "MORVENIX\0"
                            "\\StringFileInfo\\040904E4\\LegalCopyright\0"
                            "(C) 2026 Morvenix team\0"
                            "\\StringFileInfo\\040904E4\\OriginalFilename\0"
                            "MORVENIX.EXE\0"
                            "\\StringFileInfo\\040904E4\\ProductName\0"
                            "Morvenix\0"
                            "\\StringFileInfo\\040904E4\\ProductVersion\0" MORVENIX_VERSION "\0";
// sizeof counts the literal's own terminating NUL: that is the closing empty text.
constexpr std::size_t kCount = sizeof kEntries;
constexpr std::size_t kSize = 8 + 4 + kCount;

constexpr std::array<unsigned char, kSize> BuildBlock() {
    std::array<unsigned char, kSize> block{};
    for (std::size_t i = 0; i < 8; ++i)
        block[i] = kVersionMagicMasked[i] ^ kVersionMagicMask;
    for (std::size_t i = 0; i < 4; ++i)
        block[8 + i] = static_cast<unsigned char>(kCount >> (8 * i));
    for (std::size_t i = 0; i < kCount; ++i)
        block[12 + i] = static_cast<unsigned char>(kEntries[i]);
    return block;
}

// Filled at compile time, so the file holds the finished block and nothing else holds the
// magic.
[[gnu::used]] constinit const std::array<unsigned char, kSize> kBlock = BuildBlock();

} // namespace

const unsigned char* const kVersionBlock = kBlock.data();
const unsigned kVersionBlockSize = kSize;

void KeepVersionBlock() {
    // A volatile read the optimiser cannot drop keeps the block referenced.
    volatile unsigned char first = kVersionBlock[0];
    (void)first;
}
