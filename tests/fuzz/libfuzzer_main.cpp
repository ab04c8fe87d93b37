// libFuzzer's entry for the parsers (built by ./do fuzz with clang); a failed check aborts,
// so libFuzzer keeps the input that found it.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/parsers_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = FuzzParsers(data, size);
    if (!failure.empty()) {
        std::fprintf(stderr, "check failed: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
