// A person's path through the main window with the emulated board: choose port and type,
// load a file through the open dialog, Write GAL confirming the parameter dialog, Verify GAL
// answering the message box, Read GAL, then Exit with the save question. Every message seen
// is the system's own; the chip ends up holding the map and the board saw no rule broken.
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTreeView>
#include <QHeaderView>
#include <string>
#include <vector>

#include "jedec/jedec_writer.h"
#include "platform/profile.h"
#include "platform/qt/desktop_opener.h"
#include "platform/qt/file_dialog.h"
#include "platform/qt/help_window.h"
#include "platform/qt/icon_image.h"
#include "platform/qt/message_box.h"
#include "tests/qt/qt_person.h"
#include "tests/qt/qt_program.h"
#include "tests/qt/qt_test_main.h"

namespace {

using namespace qt_test;

// A GAL16V8 map with a pattern in its array and configuration, and its JEDEC text.
std::vector<char> SomeMap() {
    std::vector<char> fuses(kFuseMapSize, 1);
    for (int i = 0; i < galinfo[GAL16V8].fuses; ++i)
        fuses[static_cast<size_t>(i)] = (i * 7 % 5) != 0;
    return fuses;
}

std::string TextOf(const std::vector<char>& fuses) {
    std::memcpy(fusemap, fuses.data(), fuses.size()); // the checksum line is the working map's
    std::string buffer(kGalBufferSize, '\0');
    FormatJEDEC(GAL16V8, fuses.data(), buffer.data());
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

class QtMainWindow : public QtProgramTest {};

TEST_F(QtMainWindow, PersonWritesVerifiesReadsAndSavesOnExit) {
    const std::vector<char> map = SomeMap();
    const std::string text = TextOf(map);
    const std::string loadPath = temp().File("pattern.jed");
    const std::string savePath = temp().File("saved.jed");
    WriteFileBytes(loadPath, "\x02" + text + "\x03" + "0000");
    const std::string typed = "N checked*";
    std::string readText;
    std::vector<std::string> titles;

    Person person;
    person.Then("choose port and type with the keyboard", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        auto* ports = ControlOf<QComboBox>(w, kPortList);
        auto* types = ControlOf<QComboBox>(w, kTypeList);
        // "Port" absent: index 1 names no listed port, so the first one is chosen and stored.
        EXPECT_EQ(ports->currentIndex(), 0);
        Key(types, Qt::Key_Down);
        EXPECT_EQ(ports->currentText(), QStringLiteral("LPT1: 0378"));
        EXPECT_EQ(types->currentText(), QStringLiteral("GAL16V8"));
        EXPECT_EQ(gal, GAL16V8);
        char port[8];
        GetProfileString(progname, "Port", "", port, sizeof port);
        EXPECT_STREQ(port, "0");
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdLoadJEDEC)); });
        return true;
    });
    person.Then("pick the file in the open dialog", [&] {
        QFileDialog* dialog = ShownFileDialog();
        if (!dialog) return false;
        titles.push_back(dialog->windowTitle().toStdString());
        EXPECT_TRUE(dialog->nameFilters().front().contains(QStringLiteral("*.[jJ][eE][dD]")));
        EXPECT_EQ(dialog->iconProvider(), qtview::NameOnlyIconProvider());
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->selectFile(QString::fromStdString(loadPath));
        static_cast<QDialog*>(dialog)->accept(); // as the Open or Save button does
        return true;
    });
    person.Then("Write GAL", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        EXPECT_EQ(ControlOf<QPlainTextEdit>(w, kEditor)->toPlainText(),
                  Latin1(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdWriteGAL)); });
        return true;
    });
    person.Then("confirm the parameter dialog", [&] {
        qtview::DialogWindow* w = ShownWindow(kProgramDialog);
        if (!w) return false;
        titles.push_back(w->windowTitle().toStdString());
        auto* pulses = ControlOf<QComboBox>(w, 102);
        EXPECT_GE(pulses->currentIndex(), 0) << "the signature's pulse width is preselected";
        Key(ControlOf<QPushButton>(w, 1), Qt::Key_Return);
        return true;
    });
    person.Then("Verify GAL", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdVerifyGAL)); });
        return true;
    });
    person.Then("answer the verify message", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        EXPECT_EQ(box->text(), QStringLiteral("Verify ok."));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Morvenix"));
        // A text shorter than its caption still leaves the caption room in the title bar.
        EXPECT_GE(box->width(), qtview::CaptionWidth(box->windowTitle(), box->font()));
        Answer(box, QMessageBox::Ok);
        return true;
    });
    person.Then("Read GAL, then add a note", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        auto* editor = ControlOf<QPlainTextEdit>(w, kEditor);
        editor->setPlainText(QString()); // the person clears the editor first
        EXPECT_EQ(engine::Control(w->handle(), kEditor)->text, "");
        Click(ControlOf<QPushButton>(w, kCmdReadGAL));
        // The chip read back gives the map that was written: the writer's text of it, now
        // with the signature just read and its checksum (the clock is fixed).
        readText = TextOf(map);
        EXPECT_NE(readText.find("N PES 00 02"), std::string::npos);
        EXPECT_EQ(engine::Control(w->handle(), kEditor)->text, readText);
        EXPECT_FALSE(engine::Control(w->handle(), kEditor)->modified);
        Key(editor, Qt::Key_End, {}, Qt::ControlModifier);
        Type(editor, Latin1(typed) + QLatin1Char('\n'));
        EXPECT_TRUE(engine::Control(w->handle(), kEditor)->modified);
        Post([w] { MenuCommand(w, 2)->trigger(); });
        return true;
    });
    person.Then("answer Yes to the save question", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        EXPECT_EQ(box->text(), QStringLiteral("JEDEC fuse map changed, save ?"));
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        EXPECT_NE(box->button(QMessageBox::Cancel), nullptr);
        Answer(box, QMessageBox::Yes);
        return true;
    });
    person.Then("name the file in the save dialog", [&] {
        QFileDialog* dialog = ShownFileDialog();
        if (!dialog) return false;
        titles.push_back(dialog->windowTitle().toStdString());
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->selectFile(QString::fromStdString(savePath));
        static_cast<QDialog*>(dialog)->accept(); // as the Open or Save button does
        return true;
    });
    person.Start();
    EXPECT_EQ(WINMAIN(1, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(person.Done());

    EXPECT_EQ(titles, (std::vector<std::string>{"Load JEDEC", "Write GAL", "Save JEDEC"}));
    std::vector<std::string> boxes;
    for (const engine::MessageBoxCall& call : engine::MessageBoxLog())
        boxes.push_back(call.text + " " + std::to_string(call.flags));
    EXPECT_EQ(boxes,
              (std::vector<std::string>{"Verify ok. 0", "JEDEC fuse map changed, save ? 35"}));

    const std::vector<char> chip = Rig().ChipFuses(galinfo[GAL16V8].cfg);
    EXPECT_TRUE(std::equal(map.begin(), map.begin() + galinfo[GAL16V8].fuses, chip.begin()));
    EXPECT_EQ(Rig().Problems(), "");

    const std::string saved = ReadFileBytes(savePath);
    const std::string body = readText + typed + "\r\n";
    ASSERT_EQ(saved.size(), body.size() + 6);
    EXPECT_EQ(saved.substr(0, body.size() + 2), "\x02" + body + "\x03");
    EXPECT_EQ(engine::CurrentCursorId(), IDC_ARROW);
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(QtMainWindow, CloseBoxAndEscapeAreTheExitCommandAndSizeReachesTheEditor) {
    Person person;
    RECT before{};
    person.Then("resize the window", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        GetWindowRect(GetDlgItem(w->handle(), kEditor), &before);
        w->resize(w->width() + 40, w->height() + 30);
        return true;
    });
    person.Then("the editor follows the new size", [&] {
        qtview::DialogWindow* w = IdleMain();
        const engine::ControlState* editor = w ? engine::Control(w->handle(), kEditor) : nullptr;
        if (!editor || editor->rect.right - editor->rect.left == before.right - before.left)
            return false;
        EXPECT_EQ(editor->rect.right - editor->rect.left, before.right - before.left + 40);
        EXPECT_EQ(editor->rect.bottom - editor->rect.top, before.bottom - before.top + 30);
        EXPECT_EQ(ControlOf<QPlainTextEdit>(w, kEditor)->width(), before.right - before.left + 40);
        Type(ControlOf<QPlainTextEdit>(w, kEditor), QStringLiteral("x"));
        Post([w] { w->close(); });
        return true;
    });
    person.Then("the close box asks the save question: Cancel", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        EXPECT_EQ(box->text(), QStringLiteral("JEDEC fuse map changed, save ?"));
        Answer(box, QMessageBox::Cancel);
        return true;
    });
    person.Then("the window stays; Escape asks again: No", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        EXPECT_TRUE(w->isVisible());
        Post([w] { Key(ControlOf<QComboBox>(w, kPortList), Qt::Key_Escape); });
        return true;
    });
    person.Then("answer No", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        Answer(box, QMessageBox::No);
        return true;
    });
    person.Start();
    EXPECT_EQ(WINMAIN(1, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(person.Done());
    EXPECT_EQ(engine::MessageBoxLog().size(), 2u);
}

TEST_F(QtMainWindow, MaximisedWindowWritesItsNormalPlace) {
    WriteProfileString(progname, "Window", "100 80 620 500");
    Person person;
    person.Then("the window at its stored place, then maximised", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        EXPECT_EQ(w->client()->mapToGlobal(QPoint(0, 0)), QPoint(100, 80));
        EXPECT_EQ(w->client()->size(), QSize(520, 420));
        w->showMaximized();
        return true;
    });
    person.Then("close it maximised", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w || !w->isMaximized()) return false;
        EXPECT_TRUE(IsZoomed(w->handle()));
        Post([w] { w->close(); });
        return true;
    });
    person.Start();
    EXPECT_EQ(WINMAIN(1, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(person.Done());
    char place[40];
    GetProfileString(progname, "Window", "", place, sizeof place);
    EXPECT_STREQ(place, "100 80 620 500");
}

TEST_F(QtMainWindow, MinimisedWindowShowsTheProgramIconAndKeepsItsNormalPlace) {
    WriteProfileString(progname, "Window", "30 60 530 460");
    Person person;
    QSize normal;
    person.Then("the window at its stored place, then minimised", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        EXPECT_EQ(w->client()->mapToGlobal(QPoint(0, 0)), QPoint(30, 60));
        normal = w->client()->size();
        w->showMinimized();
        return true;
    });
    person.Then("minimised: the engine knows, the icon is the program's", [&] {
        qtview::DialogWindow* w = ShownWindow(kMainDialog);
        if (!w || !IsIconic(w->handle())) return false;
        EXPECT_FALSE(w->windowIcon().isNull());
        const QImage icon = qtview::IconImage(*FindIcon(kAppIcon));
        EXPECT_EQ(w->windowIcon().pixmap(32, 32).toImage().convertToFormat(icon.format()), icon);
        w->showNormal();
        return true;
    });
    person.Then("restored: gray again, same size; close", [&] {
        qtview::DialogWindow* w = ShownWindow(kMainDialog);
        if (!w || IsIconic(w->handle())) return false;
        EXPECT_TRUE(w->client()->property("lightGray").toBool());
        EXPECT_EQ(w->client()->size(), normal);
        Post([w] { w->close(); });
        return true;
    });
    person.Start();
    EXPECT_EQ(WINMAIN(1, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(person.Done());
    char place[40];
    GetProfileString(progname, "Window", "", place, sizeof place);
    EXPECT_STREQ(place, "30 60 530 460");
}

TEST_F(QtMainWindow, HelpWithoutItsPageShowsThePathItLookedFor) {
    Person person;
    person.Then("Help, Contents", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w] { MenuCommand(w, kCmdHelp)->trigger(); });
        return true;
    });
    person.Then("the message names the page", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("File not found"));
        EXPECT_EQ(box->text().toStdString(), temp().File("morvenix.htm"));
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        Key(box, Qt::Key_Escape); // a box with OK alone takes Escape as OK
        return true;
    });
    CloseAndRun(person);
    ASSERT_EQ(engine::MessageBoxLog().size(), 1u);
    EXPECT_EQ(engine::MessageBoxLog()[0].result, IDOK);
}

TEST_F(QtMainWindow, HelpOpensInTheOwnWindowWhenTheDesktopsOpenerFails) {
    // An opener that is there but fails, as xdg-open does (status 3) with no program for HTML.
    WriteFileBytes(temp().File("morvenix.htm"),
                   "<html><head><title>Morvenix</title></head><body>Help</body></html>");
    qtview::SetDesktopOpener(QStringLiteral("false"));
    QPointer<QTextBrowser> help;
    Person person;
    person.Then("F1", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w] { Key(w, Qt::Key_F1); });
        return true;
    });
    person.Then("the help window, and why in the status line", [&] {
        qtview::DialogWindow* w = IdleMain();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("helpwindow"))
                help = qobject_cast<QTextBrowser*>(top);
        if (!w || !help || !help->isVisible()) return false;
        EXPECT_EQ(help->windowTitle(), QStringLiteral("Help - Morvenix"));
        EXPECT_EQ(w->statusText()->text(),
                  QStringLiteral("Help shown here: false found no program for it (status 1)"));
        help->close();
        return true;
    });
    CloseAndRun(person);
    qtview::SetDesktopOpener(QStringLiteral("xdg-open"));
    EXPECT_TRUE(engine::MessageBoxLog().empty());
}

TEST_F(QtMainWindow, PortFailureAtStartUpIsToldOverTheShownMainWindow) {
    // LPT1 names a base no device serves: the start-up power-down tells it while the main
    // window is still being set up.
    WriteProfileString(progname, "LPT1", "0x278");
    WriteProfileString(progname, "Port", "0");
    Person person;
    person.Then("the port message stands over the main window", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        qtview::DialogWindow* main = qtview::WindowOf(mainwindow);
        EXPECT_NE(main, nullptr);
        EXPECT_TRUE(main && main->isVisible());
        EXPECT_EQ(box->parentWidget(), main);
        EXPECT_TRUE(box->text().startsWith(QStringLiteral("LPT1: "))) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains(QStringLiteral("0x0278")));
        Answer(box, QMessageBox::Ok);
        return true;
    });
    CloseAndRun(person);
    EXPECT_EQ(engine::MessageBoxLog().size(), 1u); // told once, though start-up powers down twice
}

TEST_F(QtMainWindow, HelpPageOpensInTheProgramsOwnWindowBesideItsOwnerAndEscapeClosesIt) {
    const std::string page = temp().File("morvenix.htm");
    WriteFileBytes(page, "<html><head><title>Morvenix</title></head><body><h1>Help</h1>"
                         "</body></html>");
    QWidget owner;
    owner.setGeometry(20, 40, 300, 400);
    owner.show();
    QPointer<QTextBrowser> help = qtview::ShowHelpWindow(QString::fromStdString(page), &owner);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Help - Morvenix"));
    EXPECT_TRUE(help->toPlainText().contains(QStringLiteral("Help")));
    // Beside the window it explains, not over it, and on the screen.
    EXPECT_FALSE(help->frameGeometry().intersects(owner.frameGeometry()))
        << help->frameGeometry().x() << "," << help->frameGeometry().y() << " "
        << help->frameGeometry().width() << "x" << help->frameGeometry().height() << " screen "
        << owner.screen()->availableGeometry().width();
    EXPECT_TRUE(owner.screen()->availableGeometry().contains(help->frameGeometry()));
    Key(help, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(help.isNull()); // closed for good, not hidden
    EXPECT_EQ(qtview::ShowHelpWindow(QString::fromStdString(temp().File("none.htm")), nullptr),
              nullptr);
}

TEST_F(QtMainWindow, SaveAsksBeforeReplacingAFileInTheDialogAndOnExit) {
    const std::string path = temp().File("old.jed");
    WriteFileBytes(path, "old");
    const QColor gray(192, 192, 192);
    Person person;
    // Save JEDEC: No keeps the file and the dialog, which is then cancelled.
    person.Then("type, then Save JEDEC", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Type(ControlOf<QPlainTextEdit>(w, kEditor), QStringLiteral("N new*"));
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdSaveJEDEC)); });
        return true;
    });
    auto chooseTheOldFile = [&] {
        QFileDialog* dialog = ShownFileDialog();
        if (!dialog) return false;
        EXPECT_EQ(dialog->palette().color(QPalette::Window), gray);
        dialog->selectFile(QString::fromStdString(path));
        Post([dialog] { static_cast<QDialog*>(dialog)->accept(); });
        return true;
    };
    auto answer = [&](QMessageBox::StandardButton button) {
        return [&, button] {
            QMessageBox* box = ShownMessageBox();
            if (!box) return false;
            EXPECT_TRUE(box->text().contains(QStringLiteral("old.jed already exists")))
                << box->text().toStdString();
            EXPECT_EQ(box->palette().color(QPalette::Window), gray);
            Answer(box, button);
            return true;
        };
    };
    person.Then("choose the existing file", chooseTheOldFile);
    person.Then("the question: No", answer(QMessageBox::No));
    person.Then("the dialog stays open, the file as it was: Cancel", [&] {
        QFileDialog* dialog = ShownFileDialog();
        if (!dialog) return false;
        EXPECT_EQ(ReadFileBytes(path), "old");
        dialog->reject();
        return true;
    });
    // Exit: the save question, then the same question before the file is replaced.
    person.Then("Exit", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w] { w->close(); });
        return true;
    });
    person.Then("save the changed map: Yes", [&] {
        QMessageBox* box = ShownMessageBox();
        if (!box) return false;
        EXPECT_EQ(box->text(), QStringLiteral("JEDEC fuse map changed, save ?"));
        Answer(box, QMessageBox::Yes);
        return true;
    });
    person.Then("choose the existing file again", chooseTheOldFile);
    person.Then("the question: Yes", answer(QMessageBox::Yes));
    person.Start();
    EXPECT_EQ(WINMAIN(1, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(person.Done());
    EXPECT_EQ(ReadFileBytes(path).substr(0, 8), "\x02N new*\x03");
}

TEST_F(QtMainWindow, FileDialogsStartInTheLastFolderCentredOnTheMainWindow) {
    TempDir first, second;
    WriteProfileString(progname, "Folder", first.Path().c_str()); // left by an earlier run
    const QString saved = QString::fromStdString(second.File("map.jed"));
    auto folderOf = [](QFileDialog* dialog) {
        return QFileInfo(dialog->directory().absolutePath()).canonicalFilePath().toStdString();
    };
    auto canonical = [](const TempDir& dir) {
        return QFileInfo(QString::fromStdString(dir.Path())).canonicalFilePath().toStdString();
    };
    auto centred = [](QFileDialog* dialog) {
        const QPoint a = dialog->frameGeometry().center();
        const QPoint b = qtview::WindowOf(mainwindow)->frameGeometry().center();
        EXPECT_LE((a - b).manhattanLength(), 6) << "dialog centre " << a.x() << "," << a.y()
                                                << ", window centre " << b.x() << "," << b.y();
    };
    Person person;
    person.Then("type, then Save JEDEC", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Type(ControlOf<QPlainTextEdit>(w, kEditor), QStringLiteral("N x*"));
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdSaveJEDEC)); });
        return true;
    });
    person.Then("the save dialog starts in the stored folder; save elsewhere", [&] {
        QFileDialog* dialog = ShownFileDialog();
        if (!dialog) return false;
        EXPECT_EQ(folderOf(dialog), canonical(first));
        centred(dialog);
        dialog->selectFile(saved);
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    person.Then("the new folder is stored; Load JEDEC", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        char folder[4096];
        GetProfileString(progname, "Folder", "", folder, sizeof folder);
        EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(folder)).canonicalFilePath().toStdString(),
                  canonical(second));
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdLoadJEDEC)); });
        return true;
    });
    person.Then("the open dialog starts there too: Cancel", [&] {
        QFileDialog* dialog = ShownFileDialog();
        if (!dialog) return false;
        EXPECT_EQ(folderOf(dialog), canonical(second));
        centred(dialog);
        dialog->reject();
        return true;
    });
    CloseAndRun(person);
    EXPECT_EQ(ReadFileBytes(saved.toStdString()).substr(0, 6), "\x02N x*\x03");
}

TEST_F(QtMainWindow, FileDialogsKeepTheLastFilterAndShowLongNamesWhole) {
    TempDir dir;
    const std::string name(70, 'n');
    WriteFileBytes(dir.File(name + ".jed"), "x");
    WriteProfileString(progname, "Folder", dir.Path().c_str());
    Person person;
    person.Then("Load JEDEC", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdLoadJEDEC)); });
        return true;
    });
    person.Then("the long name whole; the last filter chosen, then Cancel", [&] {
        QFileDialog* dialog = ShownFileDialog();
        auto* details =
            dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (!details || details->model()->rowCount(details->rootIndex()) < 1) return false;
        QCoreApplication::processEvents(); // the columns follow the rows the model brought
        EXPECT_GT(details->header()->sectionSize(0),
                  details->fontMetrics().horizontalAdvance(QString::fromStdString(name + ".jed")));
        dialog->selectNameFilter(dialog->nameFilters().back());
        dialog->reject();
        return true;
    });
    person.Then("Load JEDEC again", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdLoadJEDEC)); });
        return true;
    });
    person.Then("it starts on that filter", [&] {
        QFileDialog* dialog = ShownFileDialog();
        if (!dialog) return false;
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("All Files")); // shown bare
        dialog->selectNameFilter(dialog->nameFilters().front()); // as the next test expects
        dialog->reject();
        return true;
    });
    CloseAndRun(person);
}

TEST(QtFileDialog, FileTypesComeFromTheNameAloneAndNoFileIsRead) {
    // Content that says PNG under a name that says nothing: only reading the file tells.
    TempDir dir;
    const std::string path = dir.File("kmsg");
    WriteFileBytes(path, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const QFileInfo info(QString::fromStdString(path));
    ASSERT_EQ(QMimeDatabase().mimeTypeForFile(info).name(), QStringLiteral("image/png"));
    EXPECT_EQ(qtview::NameOnlyIconProvider()->type(info),
              QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment());
    EXPECT_NE(qtview::NameOnlyIconProvider()->type(info),
              QMimeDatabase().mimeTypeForFile(info).comment());
}

TEST_F(QtMainWindow, WaitCursorIsOneOverrideForTheWholeProgram) {
    view_.CursorChanged(IDC_WAIT);
    view_.CursorChanged(IDC_WAIT); // set twice, cleared once: nothing may stay behind
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    view_.CursorChanged(IDC_ARROW);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    view_.CursorChanged(IDC_ARROW);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
