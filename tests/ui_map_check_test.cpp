// The window's face of the one map reader: bad and odd files loaded with Load JEDEC and then
// written with Write GAL on the emulated board. A refused map reaches no chip; an accepted one
// is written and verifies. The window asks before it takes a map of another type's fuse
// count, and what Write GAL writes is the map Load JEDEC checked, whatever became of the file.
#include "tests/ui_test_program.h"

#include <string>
#include <vector>

#include "board/chip.h"
#include "jedec/map_reader.h"
#include "tests/support/odd_maps.h"

namespace {

using namespace ui_test;

class MapCheck : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        path_ = temp().File("map.jed");
        engine::SetFileDialogResponder(
            [this](const engine::FileDialogCall&) -> std::optional<std::string> { return path_; });
        // Questions are answered `answer`; every other box OK; the save question at exit No.
        engine::SetMessageBoxResponder([this](const engine::MessageBoxCall& call) {
            texts_.push_back(call.text);
            if ((call.flags & MB_TYPEMASK) == MB_YESNOCANCEL) return IDNO;
            return (call.flags & MB_TYPEMASK) == MB_OKCANCEL ? answer_ : IDOK;
        });
    }
    void TearDown() override {
        EXPECT_TRUE(board_.Rules().empty()) << board_.RulesText();
        ProgramTest::TearDown();
    }
    std::string ChipText() { return board::ChipFileText(board_.GetChip()); }
    static void Choose(HWND dlg, GALTYPE type) { engine::UserSelect(dlg, kTypeList, type - 1); }

    std::string path_;
    std::vector<std::string> texts_;
    int answer_ = IDCANCEL;
};

TEST_F(MapCheck, EachOddFileIsRefusedOrWrittenAsTheReaderDecides) {
    for (const odd_maps::OddMap& c : odd_maps::Cases()) {
        SCOPED_TRACE(c.name);
        board_.NewChip(board_test::ChipOf(c.type));
        const std::string blank = ChipText();
        WriteFileBytes(path_, c.file);
        texts_.clear();
        TheParameterAnswer().shown = 0;
        std::vector<std::string> atLoad;
        Run([&](HWND dlg) {
            Choose(dlg, c.type);
            engine::UserClick(dlg, kCmdLoadJEDEC);
            atLoad = texts_;
            EXPECT_EQ(mapreport.refusal, c.refusal);
            EXPECT_EQ(mapreport.warnings.empty(), !c.warns);
            engine::UserClick(dlg, kCmdWriteGAL);
            if (c.refusal == kMapAccepted) engine::UserClick(dlg, kCmdVerifyGAL);
            engine::UserClose(dlg);
        });
        if (c.box.empty())
            EXPECT_EQ(atLoad, std::vector<std::string>{});
        else
            EXPECT_EQ(atLoad.empty() ? "" : atLoad[0], c.box);
        if (c.refusal != kMapAccepted) {
            EXPECT_EQ(TheParameterAnswer().shown, 0);
            EXPECT_EQ(ChipText(), blank) << "a refused map reached the chip";
        } else {
            EXPECT_NE(ChipText(), blank);
            EXPECT_EQ(texts_.back(), "Verify ok.");
        }
    }
}

// With Type GAL22V10 a GAL16V8 map is not written into the chip: the window names both counts
// and offers the map's type; OK selects it, and the map then goes where it belongs.
TEST_F(MapCheck, AGal16V8MapWithTypeGal22V10OffersTheSwitchAndWritesOnlyAfterIt) {
    board_.NewChip(board::ChipType::GAL16V8);
    WriteFileBytes(path_, "\x02odd*\r\nQF2194*\r\nF0*\r\nL0000 1*\r\n\x03");
    answer_ = IDOK;
    Run([&](HWND dlg) {
        Choose(dlg, GAL22V10);
        engine::UserClick(dlg, kCmdLoadJEDEC);
        EXPECT_EQ(gal, GAL16V8);
        EXPECT_EQ(engine::Control(dlg, kTypeList)->selection, GAL16V8 - 1);
        engine::UserClick(dlg, kCmdWriteGAL);
        engine::UserClick(dlg, kCmdVerifyGAL);
        engine::UserClose(dlg);
    });
    ASSERT_FALSE(texts_.empty());
    EXPECT_EQ(texts_[0], "The fuse map has 2194 fuses (QF2194), as a GAL16V8 has; the selected "
                         "GAL22V10 has 5892. Switch to GAL16V8?");
    EXPECT_EQ(Boxes()[0].flags, MB_ICONQUESTION | MB_OKCANCEL);
    EXPECT_EQ(texts_.back(), "Verify ok.");
    EXPECT_EQ(board_.GetChip().array[0][0], 1) << "fuse 0 of the map is 1";
}

// Load JEDEC reads the file once; Write GAL and Verify GAL take the map from the editor, so a
// file replaced after loading changes nothing.
TEST_F(MapCheck, AFileReplacedAfterLoadingChangesNothing) {
    board_.NewChip(board::ChipType::GAL16V8);
    WriteFileBytes(path_, "\x02odd*\r\nQF2194*\r\nF1*\r\nL0000 0000*\r\n\x03");
    Run([&](HWND dlg) {
        Choose(dlg, GAL16V8);
        engine::UserClick(dlg, kCmdLoadJEDEC);
        WriteFileBytes(path_, "\x02odd*\r\nQF2194*\r\nF0*\r\n\x03");
        engine::UserClick(dlg, kCmdWriteGAL);
        engine::UserClick(dlg, kCmdVerifyGAL);
        engine::UserClose(dlg);
    });
    EXPECT_EQ(texts_, std::vector<std::string>{"Verify ok."});
    EXPECT_EQ(fusemap[0], 0);
    EXPECT_EQ(fusemap[4], 1);
}

} // namespace
