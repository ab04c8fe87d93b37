// Every template as a window: each control with its id, kind and text at the pixel place its
// dialog units give for the font in use, the window's client size, caption, look and frame,
// and the main window's menu with its commands.
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/dialog_font.h"
#include "programmer/protocol.h"
#include "tests/qt/qt_person.h"
#include "tests/qt/qt_program.h"
#include "tests/qt/qt_test_main.h"

namespace {

using namespace qt_test;

struct Units {
    int x, y;
};

// The base units of a font as the original platform took them: the average width of the 52
// letters and the font's height.
Units UnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect Pixels(const Units& u, int x, int y, int cx, int cy) {
    return QRect(x * u.x / 4, y * u.y / 8, cx * u.x / 4, cy * u.y / 8);
}

QString Latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString Shown(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QPushButton*>(w)) return button->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w)) return text->toPlainText();
    return {};
}

// `filled`: the controls whose text the dialog procedure sets when it opens.
void CheckWindow(qtview::DialogWindow* w, const std::set<int>& filled) {
    const engine::DialogState* d = engine::Dialog(w->handle());
    ASSERT_NE(d, nullptr);
    const DialogTemplate* tpl = d->tpl;
    SCOPED_TRACE(std::string("template ") + std::to_string(tpl->id));

    const QFontInfo face(w->font());
    EXPECT_EQ(face.pointSize(), 8);
    const Units u = UnitsOf(w->font());
    EXPECT_GT(u.x, 3);
    EXPECT_GT(u.y, 8);

    EXPECT_EQ(w->windowTitle(), Latin1(d->caption));
    EXPECT_EQ(w->client()->size(), Pixels(u, 0, 0, tpl->cx, tpl->cy).size());
    EXPECT_FALSE(w->windowIcon().isNull());
    // The look the common handler paints: light gray behind the controls and the texts.
    EXPECT_TRUE(w->client()->property("lightGray").toBool());
    EXPECT_EQ(w->client()->palette().color(QPalette::Window), QColor(192, 192, 192));
    const bool sizing = (tpl->style & WS_THICKFRAME) != 0;
    EXPECT_EQ(w->minimumSize() == w->maximumSize(), !sizing);
    EXPECT_EQ(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint),
              (tpl->style & WS_MINIMIZEBOX) != 0);
    EXPECT_EQ(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint),
              (tpl->style & WS_MAXIMIZEBOX) != 0);

    ASSERT_EQ(w->controls().size(), tpl->controls.size());
    for (size_t i = 0; i < tpl->controls.size(); ++i) {
        const ControlTemplate& ct = tpl->controls[i];
        qtview::ControlView* view = w->controls()[i];
        QWidget* widget = view->widget();
        const engine::ControlState* state = engine::Control(view->control());
        SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(ct.id));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(widget->property("controlId").toInt(), ct.id);
        EXPECT_EQ(widget->parentWidget(), w->client());

        const bool multiLine = (ct.style & ES_MULTILINE) != 0;
        switch (ct.kind) {
        case ControlKind::Static:
            EXPECT_NE(qobject_cast<QLabel*>(widget), nullptr);
            EXPECT_EQ(qobject_cast<QLabel*>(widget)->alignment() & Qt::AlignHorizontal_Mask,
                      (ct.style & 0x0F) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft);
            EXPECT_TRUE(widget->property("transparentText").toBool());
            EXPECT_FALSE(widget->autoFillBackground());
            break;
        case ControlKind::Icon: {
            auto* label = qobject_cast<QLabel*>(widget);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->pixmap().size(), QSize(32, 32));
            break;
        }
        case ControlKind::Button:
            ASSERT_NE(qobject_cast<QPushButton*>(widget), nullptr);
            EXPECT_EQ(qobject_cast<QPushButton*>(widget)->isDefault(),
                      (ct.style & 0x0F) == BS_DEFPUSHBUTTON);
            break;
        case ControlKind::ComboBox: {
            auto* combo = qobject_cast<QComboBox*>(widget);
            ASSERT_NE(combo, nullptr);
            EXPECT_FALSE(combo->isEditable());
            ASSERT_EQ(combo->count(), static_cast<int>(state->items.size()));
            for (int k = 0; k < combo->count(); ++k)
                EXPECT_EQ(combo->itemText(k), Latin1(state->items[static_cast<size_t>(k)].first));
            EXPECT_EQ(combo->currentIndex(), state->selection);
            break;
        }
        case ControlKind::Edit:
            if (multiLine) {
                EXPECT_NE(qobject_cast<QPlainTextEdit*>(widget), nullptr);
            } else {
                EXPECT_NE(qobject_cast<QLineEdit*>(widget), nullptr);
            }
            break;
        }

        // The text shown is the engine's; the template's, where the procedure left it.
        if (ct.kind != ControlKind::Icon) {
            EXPECT_EQ(Shown(widget), Latin1(state->text));
        }
        if ((ct.kind == ControlKind::Static || ct.kind == ControlKind::Button) &&
            !filled.count(ct.id)) {
            EXPECT_EQ(state->text, ct.text);
        }

        const QRect want = Pixels(u, ct.x, ct.y, ct.cx, ct.cy);
        if (ct.kind == ControlKind::ComboBox) {
            // The template's height is the opened list's; the closed box is one line.
            EXPECT_EQ(widget->geometry().topLeft(), want.topLeft());
            EXPECT_EQ(widget->width(), want.width());
            EXPECT_LT(widget->height(), want.height());
        } else {
            EXPECT_EQ(widget->geometry(), want);
        }
        EXPECT_EQ(widget->isVisibleTo(w), state->visible);
        EXPECT_EQ(widget->isEnabled(), state->enabled);
        EXPECT_EQ(widget->focusPolicy() == Qt::StrongFocus, (ct.style & WS_TABSTOP) != 0 &&
                                                                ct.kind != ControlKind::Static &&
                                                                ct.kind != ControlKind::Icon);
    }
}

// The menu bar holds the menu resource's popups and items in order, with their commands.
void CheckMenu(qtview::DialogWindow* w) {
    ASSERT_NE(w->menu(), nullptr);
    const MenuTemplate* menu = FindMenu(kMainMenu);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> want, got;
    std::string popup;
    for (const MenuItemTemplate& item : menu->items) {
        if (popup != item.popup) want.push_back(std::string("popup ") + (popup = item.popup));
        want.push_back(item.text ? std::string(item.text) + " " + std::to_string(item.command)
                                 : std::string("-"));
    }
    for (QAction* top : w->menu()->actions()) {
        got.push_back("popup " + top->text().toStdString());
        for (QAction* a : top->menu()->actions())
            got.push_back(a->isSeparator() ? std::string("-")
                                           : a->text().toStdString() + " " +
                                                 std::to_string(a->property("command").toInt()));
    }
    EXPECT_EQ(got, want);
    // Above the client area, not over it.
    EXPECT_EQ(w->client()->y(), w->menu()->height());
}

QAction* MenuCommand(qtview::DialogWindow* w, int command) {
    for (QAction* top : w->menu()->actions())
        for (QAction* a : top->menu()->actions())
            if (!a->isSeparator() && a->property("command").toInt() == command) return a;
    return nullptr;
}

// What the parameter dialog starts from after a Lattice GAL16V8's signature was read.
void ReadALatticeGal16v8() {
    gal = GAL16V8;
    const unsigned char lattice[8] = {0, 0, 0, 0xA1, 0, 0, 0, 0};
    std::memcpy(pes, lattice, sizeof lattice);
    vpp = 48;
    progtime = 10;
    erasetime = 100;
}

class QtWindows : public QtProgramTest {};

TEST_F(QtWindows, MainWindowAndAboutBoxStandAsTheirTemplatesSay) {
    Person person;
    qtview::DialogWindow* main = nullptr;
    person.Then("the main window", [&] {
        if (!(main = ShownWindow(kMainDialog))) return false;
        CheckWindow(main, {});
        CheckMenu(main);
        EXPECT_EQ(ControlOf<QComboBox>(main, 101)->count(), 6);
        // The fuse map's columns line up; every other control keeps the dialog font.
        for (qtview::ControlView* view : main->controls()) {
            const QFontInfo font(view->widget()->font());
            SCOPED_TRACE("control " + std::to_string(view->id()));
            EXPECT_EQ(font.fixedPitch(), view->id() == kEditor);
            EXPECT_EQ(font.pointSize(), 8);
        }
        // The window shrinks no smaller than its template, which would clip the controls.
        const QSize full = main->client()->size();
        main->resize(40, 20);
        EXPECT_EQ(main->client()->size(), full);
        Post([main] { MenuCommand(main, kCmdAbout)->trigger(); });
        return true;
    });
    person.Then("the About box from its menu command", [&] {
        qtview::DialogWindow* about = ShownWindow(kAboutDialog);
        if (!about) return false;
        CheckWindow(about, {100, 101, 102});
        EXPECT_EQ(about->parentWidget(), main);
        Click(ControlOf<QPushButton>(about, 2));
        return true;
    });
    person.Then("Exit from the menu", [&] {
        if (!ShownWindow(kMainDialog)) return false;
        Post([main] { MenuCommand(main, 2)->trigger(); });
        return true;
    });
    person.Start();
    EXPECT_EQ(WINMAIN(1, 0, "", SW_SHOWNORMAL), 0);
    EXPECT_TRUE(person.Done());
    EXPECT_EQ(qtview::WindowOf(mainwindow), nullptr);
}

TEST_F(QtWindows, ParameterDialogStandsAsItsTemplateSays) {
    ReadALatticeGal16v8();
    Person person;
    person.Then("the parameter dialog", [&] {
        qtview::DialogWindow* w = ShownWindow(kProgramDialog);
        if (!w) return false;
        CheckWindow(w, {1, 99, 100, 103, 104});
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Write GAL"));
        EXPECT_EQ(ControlOf<QPushButton>(w, 1)->text(), QStringLiteral("Write GAL"));
        EXPECT_EQ(ControlOf<QLabel>(w, 100)->text(), QStringLiteral("5V Lattice GAL16V8"));
        EXPECT_EQ(ControlOf<QComboBox>(w, 102)->currentText(), QStringLiteral("10"));
        Click(ControlOf<QPushButton>(w, 2));
        return true;
    });
    person.Start();
    EXPECT_EQ(DialogBoxParam(1, kProgramDialog, 0, ASSUREDLGPROC, 4), 0);
    EXPECT_TRUE(person.Done());
    EXPECT_EQ(progtime, 10);
}

// Where the rendered text of a label ends, in its parent's pixels: one past its last column of
// ink (dark, opaque); its left edge where it shows nothing.
int InkEnd(QLabel* label) {
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int end = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = end; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 128 && qGray(pixel) < 128) end = x + 1;
        }
    return label->x() + end * label->width() / std::max(1, image.width());
}

TEST_F(QtWindows, PulseLabelEndsClearOfItsList) {
    ReadALatticeGal16v8();
    const struct {
        LPARAM mode;
        const char* label;
    } cases[] = {{kModeEraseGAL, "Erase-Pulse"}, {kModeWriteGAL, "Prog-Pulse"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Person person;
        person.Then("the parameter dialog", [&] {
            qtview::DialogWindow* w = ShownWindow(kProgramDialog);
            if (!w) return false;
            auto* label = ControlOf<qtview::StaticText>(w, kProgramPulseLabel);
            auto* list = ControlOf<QComboBox>(w, kProgramPulseList);
            if (!label || !list) return false;
            EXPECT_EQ(label->text(), QString::fromLatin1(c.label));
            EXPECT_FALSE(label->Elided()) << "the whole word fits before the list";
            EXPECT_EQ(QFontInfo(label->ShownFont()).pointSize(), 8);
            const int gap = list->x() - InkEnd(label);
            EXPECT_GE(gap, 4) << "text ends at " << InkEnd(label) << ", list at " << list->x();
            Click(ControlOf<QPushButton>(w, IDCANCEL));
            return true;
        });
        person.Start();
        EXPECT_EQ(DialogBoxParam(1, kProgramDialog, 0, ASSUREDLGPROC, c.mode), 0);
        EXPECT_TRUE(person.Done());
    }
}

TEST_F(QtWindows, OnlyTheFocusedControlIsMarkedHoweverItGotTheFocus) {
    ReadALatticeGal16v8();
    Person person;
    person.Then("the parameter dialog, active", [&] {
        qtview::DialogWindow* w = ShownWindow(kProgramDialog);
        if (!w || !w->isActiveWindow()) return false;
        auto* ok = ControlOf<QPushButton>(w, 1);
        auto* cancel = ControlOf<QPushButton>(w, 2);
        auto* pulses = ControlOf<QComboBox>(w, 102);
        // Buttons as they look with no mark at all: neither default nor focused.
        auto plain = [&](QPushButton* like) {
            auto* b = new QPushButton(like->text(), w->client());
            b->setGeometry(like->geometry());
            b->setFocusPolicy(Qt::NoFocus);
            const QImage image = b->grab().toImage();
            delete b;
            return image;
        };
        auto look = [](QWidget* widget) { return widget->grab().toImage(); };
        // Focus given by a click, not by a key: still marked.
        pulses->setFocus(Qt::MouseFocusReason);
        const QImage listFocused = look(pulses);
        EXPECT_FALSE(look(ok) == plain(ok))
            << "Ok is marked as the default while the list has the focus";
        EXPECT_TRUE(look(cancel) == plain(cancel));
        cancel->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(look(pulses) == listFocused) << "the focused list was marked";
        EXPECT_FALSE(look(cancel) == plain(cancel)) << "the focused Cancel is marked";
        EXPECT_TRUE(look(ok) == plain(ok)) << "Ok shows no mark while Cancel has the focus";
        // The default button's mark is not the focus mark: the two are told apart.
        const QImage okDefault = [&] {
            pulses->setFocus(Qt::MouseFocusReason);
            return look(ok);
        }();
        ok->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(look(ok) == okDefault) << "the focused Ok looks like the unfocused default";
        EXPECT_FALSE(look(ok) == plain(ok));
        Click(cancel);
        return true;
    });
    person.Start();
    EXPECT_EQ(DialogBoxParam(1, kProgramDialog, 0, ASSUREDLGPROC, 4), 0);
    EXPECT_TRUE(person.Done());
}

TEST_F(QtWindows, OneLineTextTooWideForItsControlIsCutAtTheDialogSize) {
    QWidget parent;
    parent.setFont(qtview::DialogFont("MS Sans Serif", 8));
    engine::ControlState state;
    state.kind = ControlKind::Static;
    state.style = SS_LEFT | WS_VISIBLE;
    state.rect = RECT{0, 0, 120, 13};
    state.visible = true;
    state.enabled = true;
    state.text = "5V ST Microsystems GAL16V8, programming 12.00 V, pulse 10 ms";
    qtview::StaticText label(state, &parent);
    label.Sync(state);
    EXPECT_TRUE(label.Elided());
    EXPECT_EQ(QFontInfo(label.font()).pointSize(), 8);
    EXPECT_EQ(label.text(), Latin1(state.text)); // the engine's text, drawn cut
    EXPECT_EQ(label.toolTip(), Latin1(state.text));
    EXPECT_EQ(label.ShownFont(), label.font()) << "a long line is cut, not narrowed";
    state.text = "5V";
    label.Sync(state);
    EXPECT_FALSE(label.Elided());
    EXPECT_EQ(label.toolTip(), QString());
}

TEST_F(QtWindows, SignatureEditorStandsAsItsTemplateSaysAndUpperCasesWhatIsTyped) {
    gal = GAL16V8;
    const unsigned char lattice[8] = {0, 3, 0, 0xA1, 0, 0, 0, 0};
    std::memcpy(pes, lattice, sizeof lattice);
    Person person;
    person.Then("the signature editor", [&] {
        qtview::DialogWindow* w = ShownWindow(kSignatureDialog);
        if (!w) return false;
        std::set<int> filled{100};
        for (int i = 0; i < 12; ++i)
            filled.insert(kSignatureFirstEdit + i);
        CheckWindow(w, filled);
        EXPECT_EQ(ControlOf<QLineEdit>(w, 111)->text(), QStringLiteral("03"));
        // Fields past the type's 8 signature bytes are hidden, with their labels.
        for (int i = 8; i < 12; ++i) {
            EXPECT_FALSE(ControlOf<QLineEdit>(w, 110 + i)->isVisibleTo(w));
            EXPECT_FALSE(ControlOf<QLabel>(w, 200 + i)->isVisibleTo(w));
        }
        // Typing: the field turns it to upper case, OK follows the field's validity.
        QLineEdit* b4 = ControlOf<QLineEdit>(w, 113);
        b4->selectAll();
        Type(b4, QStringLiteral("2"));
        EXPECT_EQ(b4->text(), QStringLiteral("2"));
        Type(b4, QStringLiteral("0g"));
        EXPECT_EQ(b4->text(), QStringLiteral("20G"));
        EXPECT_EQ(engine::Control(w->handle(), 113)->text, "20G");
        EXPECT_FALSE(ControlOf<QPushButton>(w, 1)->isEnabled());
        Key(b4, Qt::Key_Backspace);
        Key(b4, Qt::Key_Backspace);
        EXPECT_EQ(b4->text(), QStringLiteral("2"));
        EXPECT_TRUE(ControlOf<QPushButton>(w, 1)->isEnabled());
        EXPECT_EQ(b4->cursorPosition(), 1);
        Type(b4, QStringLiteral("0"));
        EXPECT_TRUE(ControlOf<QLabel>(w, 100)->text().startsWith(
            QStringLiteral("5V ST Microsystems GAL16V8")));
        // Escape is the close command: Cancel.
        Key(b4, Qt::Key_Escape);
        return true;
    });
    person.Start();
    EXPECT_EQ(DialogBox(1, kSignatureDialog, 0, PROGDLGPROC), 0);
    EXPECT_TRUE(person.Done());
    EXPECT_EQ(pes[3], 0x20); // the last usable bytes stay, also after Cancel
}

} // namespace
