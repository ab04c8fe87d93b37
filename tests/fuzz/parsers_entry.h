// One input through the two readers of outside text: the JEDEC reader (after Load JEDEC's
// framing) and the chip-file reader. libFuzzer calls it with its own inputs (./do fuzz), the
// replay suite with the real fixtures and their mutations in every test build, so both meet
// the same corpus and the same checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "" when every check held; otherwise what went wrong. Checks beyond "no crash": the reader's
// position lies inside the text and the fuse map holds only 0 and 1; a chip file that parses
// writes out as text that parses to the same text again, and a refused one says why.
std::string FuzzParsers(const uint8_t* data, std::size_t size);
