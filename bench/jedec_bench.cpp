// How long the JEDEC reader and writer take on the largest text a device gives (a 22V10-family
// map with every fuse 1, 7266 characters): both run on every load, write, verify and read.
#include <benchmark/benchmark.h>

#include <cstring>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_writer.h"
#include "jedec/map_reader.h"

namespace {

void FillLargestMap() {
    gal = ATF22V10C;
    std::memset(fusemap, 1, galinfo[gal].fuses);
}

void BM_FormatJEDEC(benchmark::State& state) {
    FillLargestMap();
    for (auto _ : state) {
        FormatJEDEC(gal, fusemap, galbuffer);
        benchmark::DoNotOptimize(galbuffer[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::strlen(galbuffer)));
}
BENCHMARK(BM_FormatJEDEC);

void BM_ReadMapText(benchmark::State& state) {
    FillLargestMap();
    FormatJEDEC(gal, fusemap, galbuffer);
    const int length = static_cast<int>(std::strlen(galbuffer));
    for (auto _ : state) {
        // The text carries its own correct checksum: the map is accepted with nothing to ask.
        MapReport report;
        ReadMapText(galbuffer, gal, &report);
        if (report.refusal != kMapAccepted || report.checksumDiffers)
            state.SkipWithError("text not accepted");
        benchmark::DoNotOptimize(fusemap[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_ReadMapText);

} // namespace
