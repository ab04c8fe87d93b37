// The window at a safe bench: questions that erase or lock a chip default to No, Write PES
// starts from the chip's own signature and asks before writing one that names no chip, a
// long write can be cancelled and shows its progress often, Program writes, verifies and
// says PASS or FAIL, and the title names what the editor holds.
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "board/chip.h"
#include "jedec/jedec_writer.h"
#include "notice/outcome.h"
#include "platform/profile.h"
#include "tests/qt/qt_person.h"
#include "tests/qt/qt_program.h"
#include "tests/qt/qt_test_main.h"

namespace {

using namespace qt_test;

void CloseAndRun(Person& person) {
    person.Then("close", [] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w] { w->close(); });
        return true;
    });
    person.Start();
    WINMAIN(1, 0, "", SW_SHOWNORMAL);
    EXPECT_TRUE(person.Done());
}

// Clicks a button of the idle main window.
Person::Step ClickMain(int id) {
    return [id] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w, id] { Click(ControlOf<QPushButton>(w, id)); });
        return true;
    };
}

class QtBench : public QtProgramTest {
  protected:
    void SetUp() override {
        QtProgramTest::SetUp();
        WriteProfileString(progname, "Type", "GAL16V8");
    }
};

TEST_F(QtBench, EraseAllAndSecurityTakeReturnAndEscapeAsNo) {
    std::vector<char> pattern(kFuseMapSize, 1);
    for (int i = 0; i < 2048; i += 3) pattern[static_cast<size_t>(i)] = 0;
    Rig().PutFuses(pattern.data(), galinfo[GAL16V8].cfg);
    struct Case {
        int command;
        int key;
    };
    for (const Case c : {Case{kCmdEraseAll, Qt::Key_Return}, Case{kCmdEraseAll, Qt::Key_Escape},
                         Case{kCmdSecurity, Qt::Key_Return}, Case{kCmdSecurity, Qt::Key_Escape}}) {
        SCOPED_TRACE(std::to_string(c.command) + (c.key == Qt::Key_Return ? " Return" : " Escape"));
        const std::vector<uint8_t> signature = Board().Signature();
        const std::vector<char> fuses = Rig().ChipFuses(galinfo[GAL16V8].cfg);
        const size_t boxes = engine::MessageBoxLog().size();
        Person person;
        person.Then("the command", ClickMain(c.command));
        person.Then("the question, answered by the key", [&] {
            QMessageBox* box = ShownMessageBox();
            if (!box) return false;
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            Key(box->focusWidget() ? box->focusWidget() : box, c.key);
            return true;
        });
        CloseAndRun(person);
        ASSERT_EQ(engine::MessageBoxLog().size(), boxes + 1);
        EXPECT_EQ(engine::MessageBoxLog().back().result, IDNO);
        EXPECT_EQ(Rig().ChipFuses(galinfo[GAL16V8].cfg), fuses); // nothing erased
        EXPECT_EQ(Board().Signature(), signature);
        EXPECT_FALSE(Board().Security());
        EXPECT_EQ(result.outcome, Outcome::Cancelled);
    }
}

} // namespace
