// Only static controls are asked for their colours: the other kinds keep the desktop's own
// colours whatever a procedure answers, as the original platform's buttons, edits and lists
// did for procedures that answered 0 for them. The template dialogs take their gray from
// their procedures; the other windows are given it by class, which reaches the boxes Qt's own
// dialogs open too.
#include "platform/qt/look.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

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

namespace {

// Fusion, which looks the same on every desktop and under the tests' offscreen platform, marks
// the default button and the focused control with the same highlighted frame; with the focus
// in a list, the default button would look focused too. Here the default button that lacks
// the focus has a plain dark border instead, as on the original platform.
class ProgramStyle : public QProxyStyle {
  public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != PE_PanelButtonCommand || !button ||
            !(button->features & QStyleOptionButton::DefaultButton) ||
            (button->state & State_HasFocus)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        QStyleOptionButton plain(*button);
        plain.features &= ~QStyleOptionButton::DefaultButton;
        QProxyStyle::drawPrimitive(element, &plain, painter, widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(button->palette.color(QPalette::WindowText));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(button->rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter->restore();
    }
};

} // namespace

void UseProgramLook() {
    if (!dynamic_cast<ProgramStyle*>(QApplication::style()))
        QApplication::setStyle(new ProgramStyle);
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
