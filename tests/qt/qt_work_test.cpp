// The main window during real work: the type kept between runs, a device command with no
// type, a write whose progress shows in the status line while clicks and keys given meanwhile
// are dropped, a failed verify naming its fuses, a dark desktop's palette taken whole, a
// stored place off the screen brought back, and texts the window once cut shown whole.
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <cmath>
#include <string>
#include <vector>

#include "jedec/jedec_writer.h"
#include "platform/profile.h"
#include "platform/qt/look.h"
#include "platform/qt/operation_view.h"
#include "tests/qt/qt_person.h"
#include "tests/qt/qt_program.h"
#include "tests/qt/qt_test_main.h"

namespace {

using namespace qt_test;

// A GAL16V8 map with a pattern in its array, as the editor shows it.
QString PatternText() {
    std::vector<char> fuses(kFuseMapSize, 1);
    for (int i = 0; i < galinfo[GAL16V8].fuses; ++i)
        fuses[static_cast<size_t>(i)] = (i * 7 % 5) != 0;
    std::memcpy(fusemap, fuses.data(), fuses.size());
    std::string buffer(kGalBufferSize, '\0');
    FormatJEDEC(GAL16V8, fuses.data(), buffer.data());
    return QString::fromLatin1(buffer.c_str());
}

// The contrast of two colours as the web's accessibility guidelines measure it (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The texts of the message boxes shown since the log held `from` of them.
std::vector<std::string> BoxTexts(size_t from = 0) {
    std::vector<std::string> texts;
    for (size_t i = from; i < engine::MessageBoxLog().size(); ++i)
        texts.push_back(engine::MessageBoxLog()[i].text);
    return texts;
}

class QtWork : public QtProgramTest {};

TEST_F(QtWork, TheTypeChosenIsKeptAndSelectedAtTheNextStart) {
    WriteProfileString(progname, "Type", "gal20v8"); // any case, as a person might type it
    Person person;
    person.Then("the stored type is selected; choose another", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        auto* types = ControlOf<QComboBox>(w, kTypeList);
        EXPECT_EQ(types->currentText(), QStringLiteral("GAL20V8"));
        EXPECT_EQ(gal, GAL20V8);
        Key(types, Qt::Key_Down);
        return true;
    });
    CloseAndRun(person);
    char type[16];
    GetProfileString(progname, "Type", "", type, sizeof type);
    EXPECT_STREQ(type, "GAL22V10");
}

TEST_F(QtWork, ADeviceCommandWithNoTypeSaysSoAndTouchesNothing) {
    for (const char* stored : {"", "GAL99"}) { // none, or a name no type has
        SCOPED_TRACE(stored);
        WriteProfileString(progname, "Type", stored);
        const size_t boxes = engine::MessageBoxLog().size();
        const size_t pulses = Board().Pulses().size();
        Person person;
        person.Then("Read GAL with no type", [&] {
            qtview::DialogWindow* w = IdleMain();
            if (!w) return false;
            EXPECT_EQ(ControlOf<QComboBox>(w, kTypeList)->currentIndex(), -1);
            Post([w] { Click(ControlOf<QPushButton>(w, kCmdReadGAL)); });
            return true;
        });
        person.Then("the type's message", [&] {
            QMessageBox* box = ShownMessageBox();
            if (!box) return false;
            Answer(box, QMessageBox::Ok);
            return true;
        });
        CloseAndRun(person);
        EXPECT_EQ(BoxTexts(boxes), std::vector<std::string>{"Select a GAL type first"});
        EXPECT_EQ(Board().Pulses().size(), pulses);
    }
}

TEST_F(QtWork, AWriteShowsItsRowsAndDropsWhatThePersonDidMeanwhile) {
    WriteProfileString(progname, "Type", "GAL16V8");
    const QString text = PatternText();
    std::vector<QString> seen;
    bool actedDuringTheWrite = false;
    Person person;
    person.Then("a map in the editor, then Write GAL", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        EXPECT_EQ(w->statusText()->text(), QString());
        SetDlgItemText(w->handle(), kEditor, text.toLatin1().constData());
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdWriteGAL)); });
        return true;
    });
    person.Then("the longest pulse, so the write takes many waits", [&] {
        qtview::DialogWindow* w = ShownWindow(kProgramDialog);
        if (!w) return false;
        auto* pulses = ControlOf<QComboBox>(w, 102);
        Key(pulses, Qt::Key_End);
        Key(ControlOf<QPushButton>(w, 1), Qt::Key_Return);
        return true;
    });
    person.During("while it writes: ERASE ALL, Load JEDEC, Ctrl+O, Alt+H, the close box", [&] {
        qtview::DialogWindow* w = ShownWindow(kMainDialog);
        if (!w || !w->statusText()->text().startsWith(QStringLiteral("Write GAL: row")))
            return false;
        seen.push_back(w->statusText()->text());
        EXPECT_TRUE(w->statusBar()->isVisible());
        Post([&, w] {
            actedDuringTheWrite = qtview::OperationRunning();
            Click(ControlOf<QPushButton>(w, kCmdEraseAll));
            Click(ControlOf<QPushButton>(w, kCmdLoadJEDEC));
            Key(w, Qt::Key_O, {}, Qt::ControlModifier);
            Key(w->menu(), Qt::Key_H, {}, Qt::AltModifier);
            QCoreApplication::postEvent(ControlOf<QPushButton>(w, kCmdEraseGAL),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, {}, " "));
            w->close();
        });
        return true;
    });
    person.During("the rows go on", [&] {
        qtview::DialogWindow* w = ShownWindow(kMainDialog);
        if (!w || w->statusText()->text() == seen.back()) return false;
        seen.push_back(w->statusText()->text());
        return true;
    });
    person.Then("after the write: nothing asked, nothing open, the status line empty", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        EXPECT_EQ(w->statusText()->text(), QString());
        EXPECT_FALSE(w->statusBar()->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(engine::OpenDialogs().size(), 1u);
        return true;
    });
    CloseAndRun(person);

    EXPECT_TRUE(actedDuringTheWrite);
    ASSERT_EQ(seen.size(), 2u);
    for (const QString& status : seen)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Write GAL: row \\d+ of 32$"))
                        .match(status)
                        .hasMatch())
            << status.toStdString();
    EXPECT_TRUE(BoxTexts().empty()); // no erase question, no save question on close
    const std::vector<char> chip = Rig().ChipFuses(galinfo[GAL16V8].cfg);
    EXPECT_TRUE(std::equal(fusemap, fusemap + galinfo[GAL16V8].fuses, chip.begin()));
    EXPECT_EQ(Rig().Problems(), "");
}

TEST_F(QtWork, AFailedVerifyListsTheFusesInTheBoxDetails) {
    WriteProfileString(progname, "Type", "GAL16V8");
    const QString text = PatternText(); // the chip is blank: every 0 of the map differs
    QString details;
    Person person;
    person.Then("Verify GAL against a blank chip", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        SetDlgItemText(w->handle(), kEditor, text.toLatin1().constData());
        SendDlgItemMessage(w->handle(), kEditor, EM_SETMODIFY, 0, 0);
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdVerifyGAL)); });
        return true;
    });
    person.Then("Verify failed!", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        EXPECT_EQ(box->text(), QStringLiteral("Verify failed!"));
        details = box->detailedText();
        Answer(box, QMessageBox::Ok);
        return true;
    });
    CloseAndRun(person);
    int zeros[3] = {0, 0, 0}; // array, UES, configuration
    const GALINFO& info = galinfo[GAL16V8];
    for (int i = 0; i < info.fuses; ++i) {
        const int region = i < 2048 ? 0 : i >= info.uesfuse && i < info.uesfuse + 64 ? 1 : 2;
        zeros[region] += fusemap[i] == 0;
    }
    const int total = zeros[0] + zeros[1] + zeros[2];
    EXPECT_TRUE(details.startsWith(QStringLiteral("Fuses that differ (file GAL16V8 map vs chip):\n"
                                                  "  fuse 0: array product term 0, input 0: "
                                                  "file 0, chip 1\n")))
        << details.toStdString();
    EXPECT_EQ(details.count(QStringLiteral("\n  fuse ")), 32);
    EXPECT_TRUE(details.endsWith(QStringLiteral("  ... and %1 more\n%2 fuses differ: array %3, UES "
                                                "%4, configuration %5")
                                     .arg(total - 32)
                                     .arg(total)
                                     .arg(zeros[0])
                                     .arg(zeros[1])
                                     .arg(zeros[2])))
        << details.toStdString();
}

TEST_F(QtWork, ADarkDesktopPaletteIsTakenWhole) {
    const QPalette before = QApplication::palette();
    QPalette dark(QColor(230, 230, 230), QColor(45, 45, 45));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    QApplication::setPalette(dark);
    view_.Install();
    EXPECT_FALSE(qtview::ClassicLook());
    Person person;
    person.Then("texts on their backgrounds, then Read GAL with no type", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        const QColor back = w->client()->palette().color(QPalette::Window);
        for (qtview::ControlView* view : w->controls()) {
            auto* label = qobject_cast<QLabel*>(view->widget());
            if (!label) continue;
            EXPECT_GE(Contrast(label->palette().color(QPalette::WindowText), back), 7.0)
                << label->text().toStdString();
        }
        QPlainTextEdit* editor = ControlOf<QPlainTextEdit>(w, kEditor);
        EXPECT_GE(Contrast(editor->palette().color(QPalette::Text),
                           editor->palette().color(QPalette::Base)),
                  7.0);
        EXPECT_GE(Contrast(w->statusText()->palette().color(QPalette::WindowText),
                           w->statusText()->palette().color(QPalette::Window)),
                  7.0);
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdReadGAL)); });
        return true;
    });
    person.Then("the message box in the same palette", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        EXPECT_GE(Contrast(box->palette().color(QPalette::WindowText),
                           box->palette().color(QPalette::Window)),
                  7.0);
        EXPECT_EQ(box->palette().color(QPalette::Window), QColor(45, 45, 45));
        Answer(box, QMessageBox::Ok);
        return true;
    });
    CloseAndRun(person);
    QApplication::setPalette(before);
    view_.Install();
    EXPECT_TRUE(qtview::ClassicLook());
}

TEST_F(QtWork, AStoredPlaceOffTheScreenIsBroughtBack) {
    WriteProfileString(progname, "Window", "2000 1500 2378 1901");
    Person person;
    person.Then("the window wholly on the screen, its size kept", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        const QRect room = w->screen()->availableGeometry();
        EXPECT_TRUE(room.contains(w->geometry())) << w->geometry().x() << "," << w->geometry().y();
        EXPECT_EQ(w->client()->width(), 378);
        RECT engineRect;
        GetWindowRect(w->handle(), &engineRect);
        EXPECT_EQ(QPoint(engineRect.left, engineRect.top), w->client()->mapToGlobal(QPoint(0, 0)));
        return true;
    });
    CloseAndRun(person);
}

TEST_F(QtWork, AboutAndWritePesShowTheirWholeTexts) {
    WriteProfileString(progname, "Type", "GAL22V10"); // the longest summary line
    auto whole = [](QLabel* label) {
        const QFontMetrics metrics(label->font());
        if (!label->wordWrap()) return metrics.horizontalAdvance(label->text()) <= label->width();
        return label->heightForWidth(label->width()) <= label->height();
    };
    Person person;
    person.Then("About", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w] { MenuCommand(w, kCmdAbout)->trigger(); });
        return true;
    });
    person.Then("its closing lines whole", [&] {
        qtview::DialogWindow* w = ShownWindow(kAboutDialog);
        if (!w) return false;
        int checked = 0;
        for (qtview::ControlView* view : w->controls()) {
            auto* label = qobject_cast<QLabel*>(view->widget());
            if (!label || !label->text().contains(QLatin1Char(' '))) continue;
            EXPECT_TRUE(whole(label)) << label->text().toStdString();
            ++checked;
        }
        EXPECT_GE(checked, 6);
        Key(ControlOf<QPushButton>(w, 2), Qt::Key_Return);
        return true;
    });
    person.Then("Write PES", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdWritePES)); });
        return true;
    });
    person.Then("the summary whole, then Cancel", [&] {
        qtview::DialogWindow* w = ShownWindow(kSignatureDialog);
        if (!w) return false;
        QLabel* summary = ControlOf<QLabel>(w, kSignatureSummary);
        EXPECT_TRUE(summary->text().endsWith(QStringLiteral("Erase=100ms")))
            << summary->text().toStdString();
        EXPECT_TRUE(whole(summary));
        Key(ControlOf<QPushButton>(w, 2), Qt::Key_Return);
        return true;
    });
    CloseAndRun(person);
}

} // namespace
