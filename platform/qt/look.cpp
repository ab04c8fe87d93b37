// Only static controls are asked for their colours: the other kinds keep the desktop's own
// colours whatever a procedure answers, as the original platform's buttons, edits and lists
// did for procedures that answered 0 for them. The template dialogs take their gray from
// their procedures; the other windows get the classic palette with the application's, which
// reaches the boxes Qt's own dialogs open too. A desktop palette counts as ordinary light when
// its window colour is the lighter and its text contrast short of pure black on white (the
// mark of a high-contrast theme, whose person needs that contrast).
#include "platform/qt/look.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <cmath>

#include "platform/engine.h"

namespace qtview {

namespace {

bool classic = true;
bool chosen = false;
QPalette desktop; // the desktop's palette, as it was before the program set its own

double Luminance(const QColor& c) {
    auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

bool OrdinaryLight(const QPalette& p) {
    const double window = Luminance(p.color(QPalette::Window));
    const double text = Luminance(p.color(QPalette::WindowText));
    if (window <= text) return false;
    constexpr double kHighContrast = 19.0; // pure black on white is 21
    return (window + 0.05) / (text + 0.05) < kHighContrast;
}

} // namespace

QPalette ClassicPalette() {
    const QColor gray(kLightGray), white(Qt::white), black(Qt::black), dark(128, 128, 128);
    QPalette p(black, gray, white, dark, QColor(160, 160, 160), black, white, white, gray);
    p.setColor(QPalette::Midlight, QColor(223, 223, 223));
    p.setColor(QPalette::Shadow, black);
    p.setColor(QPalette::Highlight, QColor(0, 0, 128));
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::AlternateBase, QColor(232, 232, 232));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, black);
    p.setColor(QPalette::PlaceholderText, dark);
    p.setColor(QPalette::Link, QColor(0, 0, 255));
    p.setColor(QPalette::LinkVisited, QColor(128, 0, 128));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dark);
    p.setColor(QPalette::Disabled, QPalette::Base, gray);
    p.setColor(QPalette::Disabled, QPalette::Highlight, dark);
    return p;
}

bool ClassicLook() {
    return classic;
}

void ApplyLook(HWND dlg, QWidget* client, const std::vector<ControlView*>& controls) {
    engine::PaintRecord background = engine::PaintDialog(dlg);
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, background.filledLightGray && classic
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
    // The application's palette is the desktop's until the program sets the classic one; one
    // that is neither is a new desktop palette.
    const QPalette now = QApplication::palette();
    if (!chosen || now != (classic ? ClassicPalette() : desktop)) desktop = now;
    chosen = true;
    classic = OrdinaryLight(desktop);
    QApplication::setPalette(classic ? ClassicPalette() : desktop);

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
