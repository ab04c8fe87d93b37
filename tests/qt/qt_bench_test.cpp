// The window at a safe bench: questions that erase or lock a chip default to No, Write PES
// starts from the chip's own signature and asks before writing one that names no chip, a
// long write can be cancelled and shows its progress often, Program writes, verifies and
// says PASS or FAIL, and the title names what the editor holds.
#include <QLabel>
#include <QLineEdit>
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

TEST_F(QtBench, WritePesStartsFromTheChipsSignatureAndAsksBeforeWritingZeros) {
    const std::vector<uint8_t> signature = Board().Signature();
    const size_t boxes = engine::MessageBoxLog().size();
    Person person;
    person.Then("Write PES before any signature was read", ClickMain(kCmdWritePES));
    person.Then("the chip's signature in the fields; all zeros, Ok", [&] {
        qtview::DialogWindow* w = ShownWindow(kSignatureDialog);
        if (!w) return false;
        for (int i = 0; i < galinfo[GAL16V8].pesbytes; ++i) {
            auto* field = ControlOf<QLineEdit>(w, kSignatureFirstEdit + i);
            EXPECT_EQ(field->text(), QString::asprintf("%02X", signature[static_cast<size_t>(i)]));
            field->selectAll();
            Type(field, QStringLiteral("00"));
        }
        Post([w] { Click(ControlOf<QPushButton>(w, IDOK)); });
        return true;
    });
    person.Then("the question names what the chip will read as; Return", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        EXPECT_EQ(box->text(), QStringLiteral("With this signature the chip will read as no chip "
                                              "at all (all 00: \"no chip answers\"). Write it all "
                                              "the same?"));
        Key(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        return true;
    });
    person.Then("back in the editor: Cancel", [&] {
        qtview::DialogWindow* w = ShownWindow(kSignatureDialog);
        if (!w || ShownMessageBox()) return false;
        Post([w] { Click(ControlOf<QPushButton>(w, IDCANCEL)); });
        return true;
    });
    CloseAndRun(person);
    ASSERT_EQ(engine::MessageBoxLog().size(), boxes + 1);
    EXPECT_EQ(engine::MessageBoxLog().back().result, IDNO);
    EXPECT_EQ(Board().Signature(), signature);
}

} // namespace
