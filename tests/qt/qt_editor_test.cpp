// The fuse-map editor keeps the engine's byte positions: the JEDEC reader's error position
// puts the caret on the offending character whatever the line breaks are, and bytes that are
// not ASCII, or line breaks that are not CR LF, survive load, edit and save.
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <string>
#include <vector>

#include "jedec/jedec_writer.h"
#include "platform/qt/edit_text.h"
#include "tests/qt/qt_person.h"
#include "tests/qt/qt_program.h"
#include "tests/qt/qt_test_main.h"

namespace {

using namespace qt_test;

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// A valid GAL16V8 text as the writer makes it (CR LF line breaks).
std::string ValidText() {
    std::vector<char> fuses(kFuseMapSize, 1);
    for (int i = 0; i < 2048; i += 3)
        fuses[static_cast<size_t>(i)] = 0;
    // The writer's checksum line is that of the working map.
    std::memcpy(fusemap, fuses.data(), fuses.size());
    std::string buffer(kGalBufferSize, '\0');
    FormatJEDEC(GAL16V8, fuses.data(), buffer.data());
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

qtview::DialogWindow* IdleMain() {
    qtview::DialogWindow* w = ShownWindow(kMainDialog);
    return w && QApplication::activeModalWidget() == w ? w : nullptr;
}

class QtEditor : public QtProgramTest {
  protected:
    // Chooses the type, then loads `path` through the open dialog.
    void LoadSteps(Person& person, const std::string& path) {
        person.Then("choose the type, Load JEDEC", [] {
            qtview::DialogWindow* w = IdleMain();
            if (!w) return false;
            ControlOf<QComboBox>(w, kTypeList)->setCurrentIndex(0);
            Post([w] { Click(ControlOf<QPushButton>(w, kCmdLoadJEDEC)); });
            return true;
        });
        person.Then("pick the file", [path] {
            QFileDialog* dialog = ShownFileDialog();
            if (!dialog) return false;
            dialog->selectFile(QString::fromStdString(path));
            static_cast<QDialog*>(dialog)->accept();
            return true;
        });
    }
};

TEST_F(QtEditor, ErrorPositionPutsTheCaretOnTheOffendingCharacter) {
    struct Case {
        const char* name;
        const char* lineBreak; // CR LF as the writer makes it, replaced by this
        const char* oddBreak;  // and the first break of the fuse lines by this
    } cases[] = {
        {"CR LF text", "\r\n", "\r\n"},
        {"LF-only text", "\n", "\n"},
        {"CR LF text with a lone CR and a lone LF", "\r\n", "\r"},
        {"LF text with one CR LF", "\n", "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = Replace(ValidText(), "\r\n", c.lineBreak);
        const size_t first = text.find(std::string(c.lineBreak) + "L0000");
        text.replace(first, std::strlen(c.lineBreak), c.oddBreak);
        if (std::string(c.oddBreak) == "\r") {
            const size_t second = text.find("\r\nL0032");
            text.replace(second, 2, "\n");
        }
        // A letter in the middle of the fuse line L0064, the 5th line of the text.
        const size_t line = text.find("L0064 ");
        ASSERT_NE(line, std::string::npos);
        const size_t bad = line + 6 + 17;
        text[bad] = 'X';
        const std::string path = temp().File("bad.jed");
        WriteFileBytes(path, "\x02" + text + "\x03" + "0000");

        Person person;
        LoadSteps(person, path);
        person.Then("the reader's message", [] {
            QMessageBox* box = ShownMessageBox();
            if (!box) return false;
            EXPECT_EQ(box->text(), QStringLiteral("Error in JEDEC"));
            Answer(box, QMessageBox::Ok);
            return true;
        });
        person.Then("the caret in the editor", [&] {
            qtview::DialogWindow* w = IdleMain();
            if (!w) return false;
            const engine::ControlState* state = engine::Control(w->handle(), kEditor);
            auto* editor = ControlOf<QPlainTextEdit>(w, kEditor);
            EXPECT_EQ(state->text, text);
            const QTextCursor caret = editor->textCursor();
            // The reader stops at the letter that does not belong; the caret stands there,
            // on the fifth line.
            EXPECT_EQ(static_cast<size_t>(state->selStart), bad);
            EXPECT_EQ(caret.blockNumber(), 4);
            EXPECT_EQ(caret.block().text().toStdString(),
                      text.substr(line, text.find_first_of("\r\n", line) - line));
            EXPECT_EQ(editor->document()->characterAt(caret.position()), QLatin1Char('X'));
            EXPECT_EQ(caret.positionInBlock(), static_cast<int>(bad - line));
            EXPECT_EQ(w->focusWidget(), editor);
            Post([w] { w->close(); });
            return true;
        });
        person.Start();
        WINMAIN(1, 0, "", SW_SHOWNORMAL);
        EXPECT_TRUE(person.Done());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(QtEditor, Latin1BytesAndOddLineBreaksSurviveLoadEditAndSave) {
    // A design note with Latin-1 letters and a no-break space, and one lone LF.
    std::string text = ValidText();
    text.replace(0, text.find("\r\n"),
                 "Z\xE4hler f\xFCr Caf\xE9\xA0"
                 "Bar, \xA9 2026");
    const size_t lf = text.find("\r\nL0032");
    text.replace(lf, 2, "\n");
    const std::string loadPath = temp().File("latin1.jed");
    const std::string savePath = temp().File("saved.jed");
    WriteFileBytes(loadPath, "\x02" + text + "\x03" + "0000");

    Person person;
    LoadSteps(person, loadPath);
    person.Then("the text as loaded, then typing at the start and the end", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        EXPECT_TRUE(engine::MessageBoxLog().empty()) << "the text is valid";
        auto* editor = ControlOf<QPlainTextEdit>(w, kEditor);
        EXPECT_EQ(editor->document()->firstBlock().text(),
                  QString::fromUtf8("Zähler für Café\u00A0Bar, © 2026"));
        Key(editor, Qt::Key_Home, {}, Qt::ControlModifier);
        Type(editor, QStringLiteral("\u00BB")); // », a Latin-1 letter typed
        Key(editor, Qt::Key_End, {}, Qt::ControlModifier);
        Type(editor, QStringLiteral("\nN \u00C6ndring*"));
        EXPECT_EQ(engine::Control(w->handle(), kEditor)->text, "\xBB" + text + "\r\nN \xC6ndring*");
        Post([w] { Click(ControlOf<QPushButton>(w, kCmdSaveJEDEC)); });
        return true;
    });
    person.Then("name the file", [&] {
        QFileDialog* dialog = ShownFileDialog();
        if (!dialog) return false;
        dialog->selectFile(QString::fromStdString(savePath));
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    person.Then("close", [&] {
        qtview::DialogWindow* w = IdleMain();
        if (!w) return false;
        EXPECT_FALSE(engine::Control(w->handle(), kEditor)->modified) << "saved";
        Post([w] { w->close(); });
        return true;
    });
    person.Start();
    WINMAIN(1, 0, "", SW_SHOWNORMAL);
    EXPECT_TRUE(person.Done());
    const std::string saved = ReadFileBytes(savePath);
    const std::string body = "\xBB" + text + "\r\nN \xC6ndring*";
    ASSERT_GE(saved.size(), body.size() + 2);
    EXPECT_EQ(saved.substr(0, body.size() + 2), "\x02" + body + "\x03");
}

// The mapping itself, for the positions a caret can take around each kind of break.
TEST(EditText, PositionsMapAcrossEveryKindOfLineBreak) {
    const std::string bytes = "ab\r\ncd\ne\rf\xE9";
    EXPECT_EQ(qtview::WidgetText(bytes, true), QString::fromUtf8("ab\ncd\ne\nfé"));
    EXPECT_EQ(qtview::WidgetText(bytes, false).size(), static_cast<qsizetype>(bytes.size()));
    struct Case {
        int byte, widget;
    } cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 3}, {6, 5}, {7, 6}, {9, 8}, {10, 9}, {11, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(qtview::ByteToWidget(bytes, c.byte), c.widget);
        if (c.byte != 3) {
            EXPECT_EQ(qtview::WidgetToByte(bytes, c.widget), c.byte);
        }
    }
    // Only the changed part takes new bytes; a typed break is CR LF.
    QString shown = qtview::WidgetText(bytes, true);
    shown.insert(6, QStringLiteral("\nZ"));
    EXPECT_EQ(qtview::ApplyWidgetText(bytes, shown, true), "ab\r\ncd\n\r\nZe\rf\xE9");
    shown = qtview::WidgetText(bytes, true);
    shown.remove(2, 1); // joining the first two lines removes the CR LF pair
    EXPECT_EQ(qtview::ApplyWidgetText(bytes, shown, true), "abcd\ne\rf\xE9");
    EXPECT_EQ(qtview::ApplyWidgetText("ab", QString::fromUtf8("a€b"), false), "a?b");
}

} // namespace
