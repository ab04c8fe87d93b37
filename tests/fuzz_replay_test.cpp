// The parsers' fuzz entry over our own JEDEC files, the real-world ones when they are beside
// the clone, and chip files of every type, each with a few hundred mutations (cuts, byte
// changes to the characters the readers act on, deletions, repeats), so every test build
// meets the corpus that ./do fuzz starts from.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "board/chip.h"
#include "board/chip_types.h"
#include "tests/fuzz/parsers_entry.h"
#include "tests/support/engine_support.h"
#include "tests/support/real_jedec_files.h"
#include "tests/support/shared_fixtures.h"

namespace {

// A fixed sequence, so that a failing mutation is the same in every run.
struct Lcg {
    uint32_t state;
    uint32_t Next(uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return below ? (state >> 8) % below : 0;
    }
};

std::vector<std::string> Mutations(const std::string& seed, uint32_t salt) {
    static const char kActive[] = "*01LQFCGNPVX \r\n\x02\x03\x00\xFF"
                                  "9";
    std::vector<std::string> out{seed, seed + std::string(17000, '1')};
    if (seed.empty()) return out;
    Lcg lcg{salt};
    const uint32_t size = static_cast<uint32_t>(seed.size());
    for (int i = 0; i < 16; ++i)
        out.push_back(seed.substr(0, lcg.Next(size)));
    for (int i = 0; i < 200; ++i) {
        std::string m = seed;
        for (int k = 1 + static_cast<int>(lcg.Next(3)); k > 0; --k)
            m[lcg.Next(size)] = kActive[lcg.Next(sizeof kActive - 1)];
        out.push_back(m);
    }
    for (int i = 0; i < 30; ++i) {
        std::string m = seed;
        const uint32_t at = lcg.Next(size);
        m.erase(at, 1 + lcg.Next(40));
        out.push_back(m);
        m = seed;
        m.insert(at, seed.substr(lcg.Next(size), 1 + lcg.Next(80)));
        out.push_back(m);
    }
    return out;
}

std::string Fuzz(const std::string& input) {
    return FuzzParsers(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

class FuzzReplayTest : public EngineTest {};

void ReplayJEDECFiles(const std::filesystem::path& folder) {
    const std::vector<std::filesystem::path> files = real_jedec::Files(folder);
    ASSERT_FALSE(files.empty()) << "no corpus in " << folder;
    for (const std::filesystem::path& file : files) {
        const std::string seed = ReadFileBytes(file.string());
        uint32_t salt = 0;
        for (char c : file.filename().string())
            salt = salt * 31 + static_cast<unsigned char>(c);
        for (const std::string& input : Mutations(seed, salt)) {
            const std::string failure = Fuzz(input);
            ASSERT_EQ(failure, "")
                << file.filename() << ", input of " << input.size() << " bytes:\n"
                << input.substr(0, 400);
        }
    }
}

TEST_F(FuzzReplayTest, OwnJEDECFilesAndTheirMutationsPassEveryCheck) {
    ReplayJEDECFiles(real_jedec::OwnFolder());
}

TEST_F(FuzzReplayTest, RealJEDECFilesAndTheirMutationsPassEveryCheck) {
    SKIP_WITHOUT_SHARED_FIXTURES("jedec/real");
    ReplayJEDECFiles(real_jedec::Folder());
}

TEST_F(FuzzReplayTest, ChipFilesOfEveryTypeAndTheirMutationsPassEveryCheck) {
    for (int t = 0; t < 6; ++t) {
        const auto type = static_cast<board::ChipType>(t);
        board::Chip chip = board::BlankChip(type);
        for (size_t r = 0; r < chip.array.size(); r += 3)
            chip.array[r][r % chip.array[r].size()] = 0;
        chip.security = t % 2;
        for (const std::string& seed :
             {board::ChipFileText(board::BlankChip(type)), board::ChipFileText(chip)})
            for (const std::string& input : Mutations(seed, static_cast<uint32_t>(t * 7 + 1))) {
                const std::string failure = Fuzz(input);
                ASSERT_EQ(failure, "") << board::ChipTypeName(type) << ":\n"
                                       << input.substr(0, 400);
            }
    }
}

} // namespace
