// Real-world fuse maps through the emulated chip: every .jed file of the real-world
// collection, and every one of our own, is parsed as the editor would hand it over, written to
// a blank chip of its type and of every type with the same geometry, and read back; the map
// read must equal the map written over all of the type's fuses, and the board must have seen
// no rule broken and no protocol surprise. This catches faults that random maps hide behind
// their symmetry, such as a configuration bit that only real designs set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/device.h"
#include "device/globals.h"
#include "jedec/jedec_reader.h"
#include "ops/fusearray.h"
#include "ops/signature.h"
#include "platform/engine.h"
#include "tests/support/board_support.h"
#include "programmer/protocol.h"
#include "tests/support/parameter_dialog.h"
#include "tests/support/real_jedec_files.h"
#include "tests/support/shared_fixtures.h"
#include "ui/resources.h"
#include "ui/jedec_commands.h"

namespace {

namespace fs = std::filesystem;

// The types a file's map fits: the one its name begins with and every other type of the same
// geometry.
std::vector<GALTYPE> TypesFor(const std::string& name) {
    if (name.rfind("gal16v8-", 0) == 0 || name.rfind("atf16v8b-", 0) == 0)
        return {GAL16V8, ATF16V8B};
    if (name.rfind("gal20v8-", 0) == 0) return {GAL20V8};
    if (name.rfind("gal22v10-", 0) == 0 || name.rfind("atf22v10b-", 0) == 0 ||
        name.rfind("atf22v10c-", 0) == 0)
        return {GAL22V10, ATF22V10B, ATF22V10C};
    return {};
}

// The editor's text after loading: what lies between STX and ETX (all of it without STX).
std::string EditorText(const fs::path& file) {
    std::string text = ReadFileBytes(file.string()).substr(0, kGalBufferSize);
    text = text.substr(0, text.find('\0'));
    if (const size_t stx = text.find('\x02'); stx != std::string::npos) {
        text.erase(0, stx + 1);
        text = text.substr(0, text.find('\x03'));
    }
    return text;
}

class RealFilesThroughChipTest : public board_test::BoardEngineTest {
  protected:
    void SetUp() override {
        BoardEngineTest::SetUp();
        RegisterResources();
        AnswerParameterDialog({.pulse = 10});
    }
    void WriteAndReadBackOnEveryTypeOfTheirGeometry(const std::vector<fs::path>& files);
};

void RealFilesThroughChipTest::WriteAndReadBackOnEveryTypeOfTheirGeometry(
    const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const std::vector<GALTYPE> types = TypesFor(name);
        ASSERT_FALSE(types.empty()) << name;
        const std::string text = EditorText(file);

        // Parsed once with the named type selected; a map of one geometry fits all its types.
        MessageBoxScript none;
        gal = real_jedec::TypeOfName(name);
        std::memset(fusemap, 0, sizeof fusemap);
        std::strcpy(galbuffer, text.c_str());
        ASSERT_EQ(CheckJEDEC(0), 1) << name;
        std::vector<char> map(fusemap, fusemap + kFuseMapSize);

        for (GALTYPE type : types) {
            SCOPED_TRACE(name + " on " + galinfo[type].name);
            UseBoard(board_test::ChipOf(type));
            gal = type;
            ASSERT_EQ(TestProperGAL(0), 1); // the blank chip's signature names its type
            ASSERT_EQ(gal, type);
            std::memcpy(fusemap, map.data(), kFuseMapSize);
            ConfirmThroughTheDialog(kModeWriteGAL);
            WriteGAL(0, fusemap);
            std::memset(backup, 2, sizeof backup);
            ReadGAL(0, backup);

            const int fuses = galinfo[type].fuses;
            int differ = 0, first = -1;
            for (int f = 0; f < fuses; f++)
                if (backup[f] != map[f]) {
                    differ++;
                    if (first < 0) first = f;
                }
            EXPECT_EQ(differ, 0) << "first at fuse " << first;
            // The array as the chip holds it, row by row, independent of the read.
            const board::ChipGeometry& g = Board().Geo();
            int cells = 0;
            for (int r = 0; r < g.arrayRows; r++)
                for (int b = 0; b < g.arrayBits; b++)
                    cells += Board().ArrayRow(r)[b] != map[r + b * g.arrayRows];
            EXPECT_EQ(cells, 0);
            EXPECT_EQ(Rig().Problems(), "");
        }
    }
}

TEST_F(RealFilesThroughChipTest, EveryFileWrittenAndReadBackOnEveryTypeOfItsGeometry) {
    SKIP_WITHOUT_SHARED_FIXTURES("jedec/real");
    const std::vector<fs::path> files = real_jedec::Files();
    ASSERT_EQ(files.size(), 32u) << real_jedec::Folder();
    WriteAndReadBackOnEveryTypeOfTheirGeometry(files);
}

TEST_F(RealFilesThroughChipTest, EveryOwnFileWrittenAndReadBackOnEveryTypeOfItsGeometry) {
    const std::vector<fs::path> files = real_jedec::Files(real_jedec::OwnFolder());
    ASSERT_FALSE(files.empty()) << real_jedec::OwnFolder();
    WriteAndReadBackOnEveryTypeOfTheirGeometry(files);
}

} // namespace
