// The device table and the configuration-bit orders of every supported type. Everything
// here is constant data; the region sizes and the rules between the order tables are
// checked at compile time, so a wrong number fails the build instead of a device.
#include <cstdint>

#include "device/device.h"

// Configuration-bit orders: entry i is the fuse shifted as configuration bit i (entry 0
// first) and the fuse that the i-th bit clocked out of the device is stored in. Each table
// lists every configuration fuse of its type exactly once.

// 2128-2159, 2048-2051, 2193, 2120-2127, 2192, 2052-2055, 2160-2191
constexpr int16_t cfg16V8[82] = {
    2128, 2129, 2130, 2131, 2132, 2133, 2134, 2135, 2136, 2137, 2138, 2139, 2140, 2141,
    2142, 2143, 2144, 2145, 2146, 2147, 2148, 2149, 2150, 2151, 2152, 2153, 2154, 2155,
    2156, 2157, 2158, 2159, 2048, 2049, 2050, 2051, 2193, 2120, 2121, 2122, 2123, 2124,
    2125, 2126, 2127, 2192, 2052, 2053, 2054, 2055, 2160, 2161, 2162, 2163, 2164, 2165,
    2166, 2167, 2168, 2169, 2170, 2171, 2172, 2173, 2174, 2175, 2176, 2177, 2178, 2179,
    2180, 2181, 2182, 2183, 2184, 2185, 2186, 2187, 2188, 2189, 2190, 2191,
};

// 2048-2051, 2193, 2120-2123, 2128-2191, 2124-2127, 2192, 2052-2055
constexpr int16_t cfg16V8AB[82] = {
    2048, 2049, 2050, 2051, 2193, 2120, 2121, 2122, 2123, 2128, 2129, 2130, 2131, 2132,
    2133, 2134, 2135, 2136, 2137, 2138, 2139, 2140, 2141, 2142, 2143, 2144, 2145, 2146,
    2147, 2148, 2149, 2150, 2151, 2152, 2153, 2154, 2155, 2156, 2157, 2158, 2159, 2160,
    2161, 2162, 2163, 2164, 2165, 2166, 2167, 2168, 2169, 2170, 2171, 2172, 2173, 2174,
    2175, 2176, 2177, 2178, 2179, 2180, 2181, 2182, 2183, 2184, 2185, 2186, 2187, 2188,
    2189, 2190, 2191, 2124, 2125, 2126, 2127, 2192, 2052, 2053, 2054, 2055,
};

// cfg16V8 + 512
constexpr int16_t cfg20V8[82] = {
    2640, 2641, 2642, 2643, 2644, 2645, 2646, 2647, 2648, 2649, 2650, 2651, 2652, 2653,
    2654, 2655, 2656, 2657, 2658, 2659, 2660, 2661, 2662, 2663, 2664, 2665, 2666, 2667,
    2668, 2669, 2670, 2671, 2560, 2561, 2562, 2563, 2705, 2632, 2633, 2634, 2635, 2636,
    2637, 2638, 2639, 2704, 2564, 2565, 2566, 2567, 2672, 2673, 2674, 2675, 2676, 2677,
    2678, 2679, 2680, 2681, 2682, 2683, 2684, 2685, 2686, 2687, 2688, 2689, 2690, 2691,
    2692, 2693, 2694, 2695, 2696, 2697, 2698, 2699, 2700, 2701, 2702, 2703,
};

// cfg16V8AB + 512
constexpr int16_t cfg20V8AB[82] = {
    2560, 2561, 2562, 2563, 2705, 2632, 2633, 2634, 2635, 2640, 2641, 2642, 2643, 2644,
    2645, 2646, 2647, 2648, 2649, 2650, 2651, 2652, 2653, 2654, 2655, 2656, 2657, 2658,
    2659, 2660, 2661, 2662, 2663, 2664, 2665, 2666, 2667, 2668, 2669, 2670, 2671, 2672,
    2673, 2674, 2675, 2676, 2677, 2678, 2679, 2680, 2681, 2682, 2683, 2684, 2685, 2686,
    2687, 2688, 2689, 2690, 2691, 2692, 2693, 2694, 2695, 2696, 2697, 2698, 2699, 2700,
    2701, 2702, 2703, 2636, 2637, 2638, 2639, 2704, 2564, 2565, 2566, 2567,
};

// 5808 + (i XOR 1): each pair of neighbours higher number first
constexpr int16_t cfg22V10[20] = {
    5809, 5808, 5811, 5810, 5813, 5812, 5815, 5814, 5817, 5816,
    5819, 5818, 5821, 5820, 5823, 5822, 5825, 5824, 5827, 5826,
};

// Columns:
//   type
//   id0, id1  values of pes[2] that name the type (0x00 never does: the ATF types are named by
//             their signature text)
//   name
//   fuse, pin JEDEC QF and QP
//   row, bit  array rows, and bits shifted per array row (and per UES row)
//   ues, uesf, ub
//             user signature: row address, first fuse, bytes
//   er, all   row addresses that erase the array, and everything with the signature
//   pes, pb   electronic signature: row address, bytes (8 for UNKNOWN too: a signature read
//             with no type still takes 8 bytes)
//   cfg       configuration row address
//   order     configuration-bit order; for the GAL16V8 and GAL20V8 the order of signature
//             identifier id1
//   order0    the order of identifier id0, where the signature chooses (the GAL16V8 and
//             GAL20V8); null: `order` whatever the signature says
//   n         configuration bits
//   family    how rows are addressed (row lines, or serially behind the data)
//   maker     the maker, where the signature spells the type's name instead of naming one
//   f1st, fv  UES row fill, (bit - 8 * ub) bits of value fv: in front of the UES when f1st
//             (and read past), else behind it (and never read)
//   msb       a serial row address is shifted most significant bit first, else least
//   sdin      the last bit of a serial address and of the configuration row is not clocked:
//             the chip takes the SDIN level with the pulse
//   xrow      serial row address of a pulse that closes the configuration write, -1: none
//   um        each UES byte's first fuse is its most significant bit, else its least
//   pd        pin number of the power-down input, which a map's one fuse more (number `fuse`)
//             enables; 0: no power-down fuse
//   keep      an undriven pin keeps its last level (pin keepers), else it is pulled up
// Row addresses are what the board puts on its row lines or, for the 22V10 family, shifts in
// behind the data.
// clang-format off
constexpr GALINFO galinfo[7] = {
    // type     id0   id1   name         fuse  pin row bit  ues uesf  ub er  all pes pb  cfg order      order0   n   family        maker        f1st fv msb sdin xrow um pd  keep
    {UNKNOWN,   0x00, 0x00, "unknown",   0,    0,  0,  0,   0,  0,    0, 0,  0,  0,  8,  0,  nullptr,   nullptr, 0,  kNoFamily,    kMakerInPES, 0,   0, 0,  0,   -1,  0, 0,  0},
    {GAL16V8,   0x00, 0x1A, "GAL16V8",   2194, 20, 32, 64,  32, 2056, 8, 63, 54, 58, 8,  60, cfg16V8AB, cfg16V8, 82, kFamily16V8,  kMakerInPES, 0,   0, 0,  0,   -1,  0, 0,  0},
    {GAL20V8,   0x20, 0x3A, "GAL20V8",   2706, 24, 40, 64,  40, 2568, 8, 63, 59, 58, 8,  60, cfg20V8AB, cfg20V8, 82, kFamily16V8,  kMakerInPES, 0,   0, 0,  0,   -1,  0, 0,  0},
    {GAL22V10,  0x48, 0x49, "GAL22V10",  5892, 24, 44, 132, 44, 5828, 8, 61, 60, 58, 10, 16, cfg22V10,  nullptr, 20, kFamily22V10, kMakerInPES, 0,   0, 0,  0,   -1,  0, 0,  0},
    {ATF16V8B,  0x00, 0x00, "ATF16V8B",  2194, 20, 32, 64,  32, 2056, 8, 63, 54, 58, 8,  60, cfg16V8AB, nullptr, 82, kFamily16V8,  kAtmel,      0,   0, 0,  0,   -1,  0, 0,  0},
    {ATF22V10B, 0x00, 0x00, "ATF22V10B", 5892, 24, 44, 132, 44, 5828, 8, 61, 60, 58, 10, 16, cfg22V10,  nullptr, 20, kFamily22V10, kAtmel,      1,   1, 0,  0,   -1,  0, 0,  0},
    {ATF22V10C, 0x00, 0x00, "ATF22V10C", 5892, 24, 44, 132, 44, 5828, 8, 61, 60, 58, 10, 16, cfg22V10,  nullptr, 20, kFamily22V10, kAtmel,      1,   1, 1,  1,   59,  1, 4,  1},
};
// clang-format on

namespace {

// The three regions of a type (array, UES, configuration) are disjoint and cover
// 0 .. fuses-1 exactly.
constexpr bool RegionsCover(const GALINFO& t) {
    if (t.fuses > kFuseMapSize) return false;
    int seen[kFuseMapSize] = {};
    const int array = t.rows * t.bits;
    for (int f = 0; f < array; ++f)
        ++seen[f];
    for (int f = t.uesfuse; f < t.uesfuse + 8 * t.uesbytes; ++f)
        ++seen[f];
    for (int i = 0; i < t.cfgbits; ++i)
        ++seen[t.cfg[i]];
    if (array + 8 * t.uesbytes + t.cfgbits != t.fuses) return false;
    for (int f = 0; f < t.fuses; ++f)
        if (seen[f] != 1) return false;
    return true;
}

constexpr bool Twins(const int16_t* a, const int16_t* b, int n, int offset) {
    for (int i = 0; i < n; ++i)
        if (b[i] != a[i] + offset) return false;
    return true;
}

constexpr bool SameCover(const int16_t* a, const int16_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        bool found = false;
        for (int j = 0; j < n; ++j)
            found = found || a[i] == b[j];
        if (!found) return false;
    }
    return true;
}

constexpr bool IndexedByType() {
    for (int i = 0; i < 7; ++i)
        if (galinfo[i].type != i) return false;
    return true;
}

} // namespace

// Array + UES + configuration: 2048 + 64 + 82 = 2194, 2560 + 64 + 82 = 2706, 5808 + 64 + 20 = 5892.
static_assert(galinfo[GAL16V8].rows * galinfo[GAL16V8].bits == 2048);
static_assert(galinfo[GAL20V8].rows * galinfo[GAL20V8].bits == 2560);
static_assert(galinfo[GAL22V10].rows * galinfo[GAL22V10].bits == 5808);
static_assert(RegionsCover(galinfo[GAL16V8]));
static_assert(RegionsCover(galinfo[GAL20V8]));
static_assert(RegionsCover(galinfo[GAL22V10]));
static_assert(RegionsCover(galinfo[ATF16V8B]));
static_assert(RegionsCover(galinfo[ATF22V10B]));
static_assert(RegionsCover(galinfo[ATF22V10C]));
static_assert(Twins(cfg16V8, cfg20V8, 82, 512) && Twins(cfg16V8AB, cfg20V8AB, 82, 512));
// Both 16V8 orders name the same configuration fuses, so either one completes the regions.
static_assert(SameCover(cfg16V8, cfg16V8AB, 82) && SameCover(cfg20V8, cfg20V8AB, 82));
static_assert(cfg22V10[0] == 5809 && cfg22V10[1] == 5808 && cfg22V10[19] == 5826);

static_assert(IndexedByType());

// A UES row is an array row wide: the 16V8/20V8 family's holds the UES alone, the 22V10
// family's 64 UES bits and 68 fill bits.
constexpr bool UesRowsFit() {
    for (const GALINFO& t : galinfo)
        if (t.bits < 8 * t.uesbytes || (t.family == kFamily16V8 && t.bits != 8 * t.uesbytes))
            return false;
    return true;
}
static_assert(UesRowsFit());
static_assert(galinfo[GAL22V10].bits - 8 * galinfo[GAL22V10].uesbytes == 68);

// Pulse widths in ms: the first 14 are the dialog's choices; the 4-bit pulse code of
// signature algorithm 5 reaches all 16, so codes 14 and 15 give 0.
const int duration[16] = {1, 2, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 200, 0, 0};

namespace {

const GALINFO* InfoOf(int type) {
    return type >= 0 && type < 7 ? &galinfo[type] : nullptr;
}

} // namespace

bool Is16V8Family(int type) {
    const GALINFO* t = InfoOf(type);
    return t && t->family == kFamily16V8;
}
bool Is22V10Family(int type) {
    const GALINFO* t = InfoOf(type);
    return t && t->family == kFamily22V10;
}
bool IsATF(int type) {
    const GALINFO* t = InfoOf(type);
    return t && t->maker != kMakerInPES;
}

bool AcceptsFuseCount(int type, long qf) {
    const GALINFO* t = InfoOf(type);
    if (!t || t->fuses == 0) return false;
    const bool uesLast = t->uesfuse + 8 * t->uesbytes == t->fuses;
    return qf == t->fuses || (uesLast && qf == t->uesfuse) || (t->pdpin && qf == t->fuses + 1);
}

// The working data every device operation and both JEDEC directions share.
char fusemap[kFuseMapSize];
char backup[kFuseMapSize];
unsigned char pes[12];
GALTYPE gal = UNKNOWN;
