// The signature as the signature editor shows and takes it: the names of its bytes, a byte
// typed as text, and the summary line of what the bytes mean (supply, maker, device, and the
// parameters ParsePES derives from them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern const char* const signaturelabels[12]; // "B1" .. "B4", "D1" .. "D8"

// The value of a byte typed as the editor's field holds it: like the C library's strtoul in
// base 16 on a 32-bit machine (blanks, a sign and "0x" taken, the digits ending at the first
// other character, an overflow 0xFFFFFFFF), usable only when that is at most 255 with nothing
// left over, and never with a length that is a multiple of 3 ("0A1", "100"); -1 otherwise.
int SignatureByte(const char* text);
// The strtoul part of it alone.
int HexByte(const char* text);

// The summary of the bytes in pes for the selected type; runs ParsePES.
std::string SignatureSummary();

// Bytes as the messages show them: " 00 02 1A ..." (each with a space before it).
std::string HexBytes(const uint8_t* bytes, std::size_t count);

// What a chip with the bytes now in pes will read as when they are no usable signature: none
// (a socket where no chip answers) or a maker no table knows; "" when they name a chip. Both
// faces ask the odd-signature question with it before Write PES.
std::string OddSignatureReading();
