// Icon resource 1: the program icon, 32 x 32 pixels in 16 colours. It shows a DIP chip on a
// green board with a grid of fuses on its body, intact fuses yellow and blown ones grey. The
// picture is written as one row of palette digits per pixel row, so it can be edited by eye;
// a compile-time conversion turns it into the pixel table the engine wants.
#include <array>
#include <cstdint>

#include "ui/resources.h"

namespace {

// The 16 standard colours, 0xRRGGBB.
constexpr std::array<uint32_t, 16> kPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// 0 black body, 2 board, 7 and 8 pins, B intact fuse, 8 blown fuse, F pin-1 mark.
// clang-format off
constexpr const char* kPicture[32] = {
    "22222222222222222222222222222222",
    "22222222222222222222222222222222",
    "22222222000000222200000022222222",
    "22228777000000022000000077782222",
    "2222877700FF00000000000077782222",
    "2222222200FF00000000000022222222",
    "22222222000000000000000022222222",
    "22228777000000000000000077782222",
    "22228777000000000000000077782222",
    "22222222000B080B0B080B0022222222",
    "22222222000000000000000022222222",
    "2222877700080B0B080B080077782222",
    "22228777000000000000000077782222",
    "22222222000B0B08080B0B0022222222",
    "22222222000000000000000022222222",
    "22228777000B08080B0B080077782222",
    "22228777000000000000000077782222",
    "2222222200080B0B0B080B0022222222",
    "22222222000000000000000022222222",
    "22228777000B080B080B080077782222",
    "22228777000000000000000077782222",
    "22222222000B0B080B08080022222222",
    "22222222000000000000000022222222",
    "222287770008080B0B0B0B0077782222",
    "22228777000000000000000077782222",
    "22222222000B080B08080B0022222222",
    "22222222000000000000000022222222",
    "2222877700080B080B0B080077782222",
    "22228777000000000000000077782222",
    "22222222000000000000000022222222",
    "22222222222222222222222222222222",
    "22222222222222222222222222222222",
};
// clang-format on

constexpr uint8_t Digit(char c) {
    return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
}

constexpr std::array<uint8_t, 32 * 32> ToPixels() {
    std::array<uint8_t, 32 * 32> pixels{};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            pixels[y * 32 + x] = Digit(kPicture[y][x]);
    return pixels;
}

constexpr bool PictureIsWellFormed() {
    for (const char* row : kPicture) {
        int n = 0;
        for (; row[n] != '\0'; ++n) {
            const char c = row[n];
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
        }
        if (n != 32) return false;
    }
    return true;
}
static_assert(PictureIsWellFormed(), "every icon row holds 32 palette digits");

constexpr std::array<uint8_t, 32 * 32> kPixels = ToPixels();

} // namespace

const IconTemplate kAppIconTemplate{kAppIcon, 32, 32, kPalette, kPixels};
