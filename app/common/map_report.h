// What a person would read off two fuse maps: the fuses in which a chip differs from a file,
// and how far a chip is from blank. A secured chip reads 0 in every fuse, so it is told as
// such instead of as thousands of differences.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fusereport {

// True when every fuse of the type reads 0: what the chip returns while its security fuse is
// set (a map with every fuse programmed would be of no use on a chip).
bool LooksSecured(int type, const char* map);

// The lines that list the `count` differing fuses (`differing`, fuse numbers lowest first), at
// most `limit` of them and then "... and N more", and a last line with the count per region;
// each fuse's two values are named `fileName` and `chipName`.
std::vector<std::string> DifferenceReport(int type, const int16_t* differing, int count,
                                          const char* file, const char* chip, int limit = 32,
                                          const std::string& fileName = "file",
                                          const std::string& chipName = "chip");
// The fuses of `type` in which maps `a` and `b` differ, lowest first.
std::vector<int16_t> DifferingFuses(int type, const char* a, const char* b);

// The number of programmed fuses (0 where a blank chip reads 1) per region, "" when none:
// "array 12, UES 0, configuration 3".
std::string ProgrammedFuses(int type, const char* map);

// Whether a map of one type means the same fuses on the other (GAL16V8 and ATF16V8B; the
// GAL22V10 and the Atmel 22V10s).
bool SameFuseLayout(int a, int b);

extern const char kSecuredChip[];

} // namespace fusereport
