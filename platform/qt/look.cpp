// Only static controls are asked for their colours: the other kinds keep the desktop's own
// colours whatever a procedure answers, as the original platform's buttons, edits and lists
// did for procedures that answered 0 for them.
#include "platform/qt/look.h"

#include <QApplication>
#include <QPalette>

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

} // namespace qtview
