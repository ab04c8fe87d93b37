// The programming parameters a signature calls for: programming voltage, programming pulse
// and erase pulse. The ATF types, whose signature spells their name, are always programmed
// alike; the GALs name an algorithm in their signature, and the two families number their
// algorithms differently. An algorithm
// without an entry leaves the previous voltage and pulse as they are.
#include "ops/signature.h"

#include <cstdint>

#include "device/device.h"
#include "device/globals.h"
#include "device/maker.h"

namespace {

constexpr int16_t kUnchanged = -1;

struct Algorithm {
    int16_t vpp; // quarter volts; kUnchanged keeps vpp and progtime
    int16_t vppNational;
    int16_t progtime; // ms
};

// Indexed by the algorithm number 0..4; numbers 5 and above have their own rule or none.
constexpr Algorithm kAlgorithms16V8[5] = {
    {63, 63, 100}, // 0: 15.75 V
    {63, 63, 80},  // 1: 15.75 V
    {66, 66, 10},  // 2: 16.50 V
    {58, 60, 40},  // 3: 14.50 V, National 15.00 V
    {56, 56, 100}, // 4: 14.00 V
};
constexpr Algorithm kAlgorithms22V10[5] = {
    {66, 66, 10},                         // 0: 16.50 V
    {63, 63, 100},                        // 1: 15.75 V
    {58, 60, 40},                         // 2: 14.50 V, National 15.00 V
    {56, 56, 100},                        // 3: 14.00 V
    {kUnchanged, kUnchanged, kUnchanged}, // 4: only the erase pulse is set
};

bool National() {
    const MAKER* maker = MakerOfCode(pes[3]);
    return maker && maker->id == kNational;
}

void ApplyAlgorithm(const Algorithm* table, int algo) {
    if (algo > 4 || table[algo].vpp == kUnchanged) return;
    vpp = National() ? table[algo].vppNational : table[algo].vpp;
    progtime = table[algo].progtime;
}

} // namespace

void ParsePES() {
    if (IsATF(gal)) {
        progtime = 10;
        erasetime = 100;
        vpp = 48;
        return;
    }
    int algo = pes[1] & 0x0F;
    if (algo == 5) {
        // Algorithm 5 carries its parameters as codes: erase in bits 2-4 of pes[4], pulse in
        // bits 5-8 of the little-endian word pes[4..5], voltage in bits 1-5 of pes[5].
        int e = (pes[4] >> 2) & 0x07;
        int p = ((pes[5] * 256 + pes[4]) >> 5) & 0x0F;
        int v = (pes[5] >> 1) & 0x1F;
        erasetime = static_cast<int16_t>((25 << e) / 2);
        progtime = static_cast<int16_t>(duration[p]);
        vpp = static_cast<int16_t>(20 + 2 * v);
        return;
    }
    if (Is16V8Family(gal)) {
        erasetime = 100;
        ApplyAlgorithm(kAlgorithms16V8, algo);
    } else {
        // GAL22V10, and a signature read with no type selected.
        erasetime = National() ? 50 : 100;
        ApplyAlgorithm(kAlgorithms22V10, algo);
    }
}
