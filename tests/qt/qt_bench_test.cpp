// The window at a safe bench: questions that erase or lock a chip default to No, Write PES
// starts from the chip's own signature and asks before writing one that names no chip, a
// long write can be cancelled and shows its progress often, Program writes, verifies and
// says PASS or FAIL, and the title names what the editor holds.
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "asm/jedec_output.h"
#include "board/chip.h"
#include "board/chip_types.h"
#include "board/faults.h"
#include "jedec/jedec_file.h"
#include "jedec/jedec_writer.h"
#include "notice/outcome.h"
#include "platform/profile.h"
#include "port/clock.h"
#include "tests/qt/qt_person.h"
#include "tests/qt/qt_program.h"
#include "tests/qt/qt_test_main.h"

namespace {

using namespace qt_test;

// Clicks a button of the idle main window.
Person::Step ClickMain(int id) {
    // Returns false while the main window is missing or busy, which means "not yet" to the person.
    // The click is posted, so the step has returned true before a command that opens a modal box
    // starts its own event loop.
    return [id] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w, id] { Click(ControlOf<QPushButton>(w, id)); });
        return true;
    };
}

// A GAL16V8 map with a pattern in its array, as the editor shows it.
QString PatternText() {
    std::vector<char> fuses(kFuseMapSize, 1);
    // Every fifth fuse becomes 0 and the rest stay 1: i = 5 gives 35 % 5 = 0, i = 6 gives 42 % 5 =
    // 2. Entries past the type's own fuse count keep the 1 they were filled with.
    for (int i = 0; i < galinfo[GAL16V8].fuses; ++i)
        fuses[static_cast<size_t>(i)] = (i * 7 % 5) != 0;
    // The working map must hold the same pattern before the text is formatted, because the writer
    // takes its checksum line from there. The write tests also compare the chip with this map
    // afterwards.
    std::memcpy(fusemap, fuses.data(), fuses.size());
    std::string buffer(kGalBufferSize, '\0');
    FormatJEDEC(GAL16V8, fuses.data(), buffer.data());
    return QString::fromLatin1(buffer.c_str());
}

// The map in the editor, then a click on `command`.
Person::Step WithMapClick(int command) {
    return [command] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        SetDlgItemText(w->handle(), kEditor, PatternText().toLatin1().constData());
        // Clearing the modified flag comes after setting the text, so the command finds a map that
        // counts as unedited.
        SendDlgItemMessage(w->handle(), kEditor, EM_SETMODIFY, 0, 0);
        Post([w, command] { Click(ControlOf<QPushButton>(w, command)); });
        return true;
    };
}

// The parameter dialog's longest pulse (200 ms), confirmed.
bool LongestPulse() {
    qtview::DialogWindow* w = ShownWindow(kProgramDialog);
    if (!w) return false;
    // End moves the list to its last entry; Return on the OK button then confirms it.
    Key(ControlOf<QComboBox>(w, kProgramPulseList), Qt::Key_End);
    Key(ControlOf<QPushButton>(w, IDOK), Qt::Key_Return);
    return true;
}

class QtBench : public QtProgramTest {
  protected:
    void SetUp() override {
        QtProgramTest::SetUp();
        // Stored before a test body runs, so the tests need no step that chooses a type in the
        // window.
        WriteProfileString(progname, "Type", "GAL16V8");
    }
};

// Runs each of the two commands once with Return and once with Escape. All four rounds share one
// chip, prepared once, since no round may change it.
TEST_F(QtBench, EraseAllAndSecurityTakeReturnAndEscapeAsNo) {
    std::vector<char> pattern(kFuseMapSize, 1);
    // Sets every third of the first 2048 fuses to 0 (0, 3, 6 up to 2046). An erased fuse reads 1,
    // so an erase that went ahead would show up in the comparison below.
    for (int i = 0; i < 2048; i += 3)
        pattern[static_cast<size_t>(i)] = 0;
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
        // The log keeps growing from round to round, so each round counts from the size it finds
        // here.
        const size_t boxes = engine::MessageBoxLog().size();
        Person person;
        person.Then("the command", ClickMain(c.command));
        person.Then("the question, answered by the key", [&] {
            QMessageBox* box = ShownMessageBox();
            if (!box) return false;
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            // The key goes to whatever holds the focus, as it would from a keyboard, and to the
            // box itself if nothing does. Clicking No would not show which answer Return or Escape
            // picks.
            Key(box->focusWidget() ? box->focusWidget() : box, c.key);
            return true;
        });
        // The steps above are only queued until this call runs them, so the checks on the log, the
        // chip and the outcome have to follow it.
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
    // Serves twice: as the text expected in the dialog's fields and as proof at the end that the
    // chip was not written.
    const std::vector<uint8_t> signature = Board().Signature();
    const size_t boxes = engine::MessageBoxLog().size();
    Person person;
    person.Then("Write PES before any signature was read", ClickMain(kCmdWritePES));
    person.Then("the chip's signature in the fields; all zeros, Ok", [&] {
        qtview::DialogWindow* w = ShownWindow(kSignatureDialog);
        if (!w) return false;
        // The fields have consecutive ids, one for each signature byte, and show two upper-case
        // hex digits: a byte of 10 appears as "0A".
        for (int i = 0; i < galinfo[GAL16V8].pesbytes; ++i) {
            auto* field = ControlOf<QLineEdit>(w, kSignatureFirstEdit + i);
            EXPECT_EQ(field->text(), QString::asprintf("%02X", signature[static_cast<size_t>(i)]));
            // Selecting the old digits first makes the typed "00" replace them instead of being
            // added to them.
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
        // Return takes the default button, so the IDNO checked at the end also shows that No is
        // the default here.
        Key(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        return true;
    });
    person.Then("back in the editor: Cancel", [&] {
        qtview::DialogWindow* w = ShownWindow(kSignatureDialog);
        // The signature dialog stays open beneath the question, so finding it is not enough: the
        // step also waits until the box has gone.
        if (!w || ShownMessageBox()) return false;
        Post([w] { Click(ControlOf<QPushButton>(w, IDCANCEL)); });
        return true;
    });
    CloseAndRun(person);
    // Exactly one more box: the refused write and the Cancel after it ask nothing further.
    ASSERT_EQ(engine::MessageBoxLog().size(), boxes + 1);
    EXPECT_EQ(engine::MessageBoxLog().back().result, IDNO);
    EXPECT_EQ(Board().Signature(), signature);
}

TEST_F(QtBench, AWriteWith200msPulsesShowsProgressAtLeastEvery100ms) {
    // When, on the operation's clock, the status line's bar moved.
    std::vector<uint64_t> moved;
    Person person;
    person.Then("Write GAL", WithMapClick(kCmdWriteGAL));
    person.Then("200 ms pulses", [&] {
        qtview::DialogWindow* main = qtview::WindowOf(mainwindow);
        if (!LongestPulse()) return false;
        QObject::connect(main->statusBar(), &QProgressBar::valueChanged, main, [&] {
            // Movements of the bar outside a running operation are ignored, as they would distort
            // the gaps measured below.
            if (qtview::OperationRunning()) moved.push_back(clockctl::PeekMicros());
        });
        return true;
    });
    CloseAndRun(person);
    // 32 rows of at least 200 ms: some 6.4 s of the operation's clock, the first paint aside.
    ASSERT_GE(moved.size(), 64u);
    // The assertion on the size also guards front() and back(), which need at least one entry.
    const uint64_t span = moved.back() - moved.front();
    // 32 rows of 200,000 microseconds make 6,400,000. The limit leaves 400,000, two rows' worth,
    // for the time before the first recorded movement.
    EXPECT_GE(span, 6000000u);
    uint64_t longest = 0;
    // Finds the largest gap between neighbouring movements: times of 0, 90,000 and 250,000 would
    // give 160,000 and fail the limit below.
    for (size_t i = 1; i < moved.size(); ++i)
        longest = std::max(longest, moved[i] - moved[i - 1]);
    // The limit is half a pulse, so a bar that moved only between rows would fail; it has to move
    // while a pulse is running.
    EXPECT_LE(longest, 100000u);
    const std::vector<char> chip = Rig().ChipFuses(galinfo[GAL16V8].cfg);
    EXPECT_TRUE(std::equal(fusemap, fusemap + galinfo[GAL16V8].fuses, chip.begin()));
}

TEST_F(QtBench, CancelDuringAWritePowersDownAndEndsCancelled) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "the Cancel button");
        // Each round needs a blank chip, because the round before leaves one partly written and
        // the check of the later rows relies on blank fuses.
        Board().NewChip(board::ChipType::GAL16V8);
        // Starts as true so that the check after the run fails if the cancelling step never got
        // its turn.
        bool poweredAfter = true;
        Person person;
        person.Then("Write GAL", WithMapClick(kCmdWriteGAL));
        person.Then("200 ms pulses", LongestPulse);
        int at = 0; // the row the write was at
        person.During("from row 5 on: Cancel", [&] {
            qtview::DialogWindow* w = ShownWindow(kMainDialog);
            // The row comes from the status line itself: "Write GAL: row 12 of 32" yields 12.
            // Without a window the text is empty and nothing matches.
            const QRegularExpressionMatch row =
                QRegularExpression(QStringLiteral("^Write GAL: row (\\d+) of 32$"))
                    .match(w ? w->statusText()->text() : QString());
            // Waiting for row 5 leaves at least four finished rows to compare with the map.
            if (!row.hasMatch() || row.captured(1).toInt() < 5) return false;
            at = row.captured(1).toInt();
            EXPECT_TRUE(w->statusCancel()->isVisible());
            if (escape)
                Key(w, Qt::Key_Escape);
            else
                Click(w->statusCancel());
            // Read in the same step as the click or key, before control goes back to the write, so
            // both supplies must already be off when the cancel returns.
            poweredAfter = Board().CurrentLines().vcc || Board().CurrentLines().vpp;
            return true;
        });
        // A lambda rather than a string, because the row is still 0 here and is known only once
        // the write was cancelled. The first arg() fills both places marked %1: at row 5 the text
        // says rows 1 to 4 are written.
        auto note = [&] {
            return QStringLiteral("Write GAL cancelled: the board is powered down. It was at row "
                                  "%1 of 32: rows 1 to %2 are written, row %1 perhaps in part, the "
                                  "rest and the configuration not; erase the GAL and write it "
                                  "again.")
                .arg(at)
                .arg(at - 1);
        };
        person.Then("cancelled, and what the chip holds, in a box", [&] {
            QMessageBox* box = ShownMessageBox();
            if (!box) return false;
            EXPECT_EQ(box->text().toStdString(), note().toStdString());
            Answer(box, QMessageBox::Ok);
            return true;
        });
        person.Then("and in the status line", [&] {
            qtview::DialogWindow* w = IdleMain();
            if (!w) return false;
            EXPECT_EQ(w->statusText()->text().toStdString(), note().toStdString());
            EXPECT_FALSE(w->statusCancel()->isVisible());
            return true;
        });
        CloseAndRun(person);
        EXPECT_FALSE(poweredAfter); // at once, inside the wait
        EXPECT_EQ(result.outcome, Outcome::Cancelled);
        EXPECT_EQ(Rig().Problems(), "");
        // The rows before the one it was at hold the map; those after it are blank.
        const std::vector<char> chip = Rig().ChipFuses(nullptr);
        const int rows = galinfo[GAL16V8].rows;
        for (int r = 0; r < rows; ++r) {
            // The status line counts rows from 1 and this loop from 0. The row at the cancel may
            // be written in part, so neither expectation applies: for a cancel at row 5, r = 4 is
            // skipped.
            if (r == at - 1) continue;
            bool asMap = true, blank = true;
            for (int b = 0; b < galinfo[GAL16V8].bits; ++b) {
                // Fuses of one row lie a whole row count apart: with 32 rows, bit 2 of row index 4
                // is fuse 4 + 2 * 32 = 68.
                const size_t fuse = static_cast<size_t>(r + b * rows);
                asMap = asMap && chip[fuse] == fusemap[fuse];
                blank = blank && chip[fuse] == 1;
            }
            EXPECT_TRUE(r < at - 1 ? asMap : blank) << "row " << r + 1;
        }
    }
}

// Confirms the parameter dialog with its pulse as offered.
bool ConfirmPulse() {
    qtview::DialogWindow* w = ShownWindow(kProgramDialog);
    if (!w) return false;
    Key(ControlOf<QPushButton>(w, IDOK), Qt::Key_Return);
    return true;
}

TEST_F(QtBench, ProgramWritesVerifiesSecuresAndSaysPassOrFail) {
    // Each verdict is compared as the start of the box's text, so the failing case can leave out
    // the part that depends on which cells were weak.
    struct Case {
        const char* name;
        double weak; // the board's weak cells
        bool secure; // the map's G field
        const char* verdict;
    } cases[] = {
        {"a good chip", 0, false, "PASS: the GAL16V8 holds the map: written and verified."},
        {"a good chip, a map with G1", 0, true,
         "PASS: the GAL16V8 holds the map: written, verified and its security fuse programmed."},
        {"weak cells", 0.05, true, "FAIL: written, but the verify found "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chip for each case, since the one before has been written and may have its
        // security fuse programmed.
        Board().NewChip(board::ChipType::GAL16V8);
        board::Faults faults;
        faults.weak = c.weak;
        Board().SetFaults(faults);
        std::vector<std::string> asked; // the boxes, in order
        QString details;
        Person person;
        person.Then("Program", [&] {
            qtview::DialogWindow* w = IdleMain();
            if (!w) return false;
            QString text = PatternText();
            // Changes only the security field of the formatted text; this is what makes Program
            // ask about the security fuse.
            if (c.secure) text.replace(QStringLiteral("*G0*"), QStringLiteral("*G1*"));
            SetDlgItemText(w->handle(), kEditor, text.toLatin1().constData());
            SendDlgItemMessage(w->handle(), kEditor, EM_SETMODIFY, 0, 0);
            Post([w] { MenuCommand(w, kCmdProgram)->trigger(); });
            return true;
        });
        person.Then("the write's pulse", ConfirmPulse);
        // The question is expected only after a verify that succeeded. The weak chip's map also
        // has G1, but its next box must be the verdict, with the chip left unsecured.
        if (c.secure && c.weak == 0) {
            person.Then("after the verify: the security question, Yes", [&] {
                QMessageBox* box = ShownMessageBox();
                if (!box) return false;
                asked.push_back(box->text().toStdString());
                Answer(box, QMessageBox::Yes);
                return true;
            });
            person.Then("the security fuse's pulse", ConfirmPulse);
        }
        person.Then("the verdict", [&] {
            QMessageBox* box = ShownMessageBox();
            if (!box) return false;
            asked.push_back(box->text().toStdString());
            // Copied before the answer closes the box, for the check after the run.
            details = box->detailedText();
            Answer(box, QMessageBox::Ok);
            return true;
        });
        CloseAndRun(person);
        ASSERT_FALSE(asked.empty());
        // rfind() with position 0 can match only at the very start, so a result of 0 means the
        // text begins with the verdict.
        EXPECT_EQ(asked.back().rfind(c.verdict, 0), 0u) << asked.back();
        EXPECT_EQ(asked.size(), c.secure && c.weak == 0 ? 2u : 1u); // no "Verify ok." box
        EXPECT_EQ(Board().Security(), c.secure && c.weak == 0);
        if (c.weak > 0) {
            EXPECT_TRUE(details.contains(QStringLiteral("Fuses that differ")))
                << details.toStdString();
            EXPECT_EQ(result.outcome, Outcome::VerifyFailed);
        }
        Board().SetFaults(board::Faults{});
    }
}

TEST_F(QtBench, TheTitleNamesWhatTheEditorHoldsAndAFailedSourceIsNotSaved) {
    // This setting outlives the window, so it is taken back once the run is over.
    InstallSourceTranslator(assembler::SourceToJEDEC); // as the window program does
    const std::string bad = temp().File("bad.pld");
    // The equation uses FOO, which is none of the pin names above it, so this source cannot be
    // assembled.
    WriteFileBytes(bad, "GAL16V8\nBAD\nA B C D E F G H I GND\nJ K L M N O P Q R VCC\n"
                        "R = A * FOO\nDESCRIPTION\n");
    const QString program = QStringLiteral(" - Morvenix: minimal GAL and SPLD programmer");
    auto load = [](const std::string& path) {
        // The path is captured by value because the step runs long after load() has returned.
        // accept() is protected in QFileDialog, hence the call through QDialog, which still
        // reaches the override.
        return [path] {
            QFileDialog* dialog = ShownFileDialog();
            if (!dialog) return false;
            dialog->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->accept();
            return true;
        };
    };
    Person person;
    person.Then("Load JEDEC", ClickMain(kCmdLoadJEDEC));
    person.Then("a source", load(MORVENIX_SOURCE_DIR "/tests/fixtures/pld/gal16v8-decoder.pld"));
    person.Then("the source's name; Read GAL", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("gal16v8-decoder.pld") + program);
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdReadGAL)); });
        return true;
    });
    person.Then("the map read from the chip; Load JEDEC", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        // Reading a chip replaces the file's name, so the title no longer claims that the editor
        // holds the source loaded before.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("(read from GAL16V8)") + program);
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdLoadJEDEC)); });
        return true;
    });
    person.Then("a source that does not assemble", load(bad));
    person.Then("its error", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        Answer(box, QMessageBox::Ok);
        return true;
    });
    person.Then("its name; Save JEDEC", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        // The source that failed is still what the editor holds, so the title carries its name and
        // not that of the map read before.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("bad.pld") + program);
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdSaveJEDEC)); });
        return true;
    });
    person.Then("refused, before any file dialog", [&] {
        // Stands before the wait for the box, so it is checked again on each try until the refusal
        // appears.
        EXPECT_EQ(ShownFileDialog(), nullptr);
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("The editor holds a source that did "
                                                          "not assemble")))
            << box->text().toStdString();
        Answer(box, QMessageBox::Ok);
        return true;
    });
    CloseAndRun(person);
    InstallSourceTranslator(nullptr);
    // The two loads account for both entries; a save that got as far as choosing a file would add
    // a third.
    EXPECT_EQ(engine::FileDialogLog().size(), 2u);
}

} // namespace
