// Only static controls are asked for their colours: the other kinds keep the desktop's own
// colours whatever a procedure answers, as the original platform's buttons, edits and lists
// did for procedures that answered 0 for them. The template dialogs take their gray from
// their procedures; the other windows are given it by class, which reaches the boxes Qt's own
// dialogs open too.
#include "platform/qt/look.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "platform/engine.h"

namespace qtview {

void ApplyLook(HWND dlg, QWidget* client, const std::vector<ControlView*>& controls) {
    engine::PaintRecord background = engine::PaintDialog(dlg);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, background.filledLightGray
                                           ? QColor(kLightGray)
                                           : QApplication::palette().color(QPalette::Window));
    client->setPalette(palette);
    client->setAutoFillBackground(true);
    client->setProperty("lightGray", background.filledLightGray);

    for (ControlView* view : controls) {
        const engine::ControlState* state = engine::Control(view->control());
        if (!state || (state->kind != ControlKind::Static && state->kind != ControlKind::Icon))
            continue;
        engine::PaintRecord colors = engine::ColorControl(view->control());
        QWidget* w = view->widget();
        // Transparent: the dialog's background shows behind the letters; opaque: the text
        // has the window colour of the desktop behind it.
        w->setAutoFillBackground(!colors.transparentText);
        if (!colors.transparentText) {
            QPalette own = w->palette();
            own.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
            w->setPalette(own);
        }
        w->setProperty("transparentText", colors.transparentText);
    }
}

void UseProgramLook() {
    // Fusion looks the same on every desktop and under the tests' offscreen platform.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette gray = QApplication::palette();
    gray.setColor(QPalette::Window, QColor(kLightGray));
    QApplication::setPalette(gray, "QMessageBox");
    QApplication::setPalette(gray, "QFileDialog");

    static bool watching = false;
    if (watching) return;
    watching = true;
    // Styles draw a focus frame only in a window whose focus a key moved; a click or the
    // program's own choice of focus would leave the focused control unmarked.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (now && now->window()) now->window()->setAttribute(Qt::WA_KeyboardFocusChange, true);
    });
}

} // namespace qtview
