// Font choice for the dialogs: the template's face when the desktop has it, else a list of
// faces that are metric or visual stand-ins for it, else the desktop's default sans serif.
// The fuse-map editor alone takes a fixed-pitch face.
#include "platform/qt/dialog_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include "platform/engine.h"

namespace qtview {

QFont DialogFont(const char* face, int pointSize) {
    QStringList wanted{QString::fromLatin1(face ? face : "MS Sans Serif"),
                       "Microsoft Sans Serif",
                       "Liberation Sans",
                       "Arial",
                       "Helvetica",
                       "DejaVu Sans",
                       "Noto Sans"};
    // A face several foundries make is listed once for each, as "Nimbus Sans [urw]".
    QStringList families;
    for (const QString& family : QFontDatabase::families())
        families << family.section(QStringLiteral(" ["), 0, 0);
    QFont font;
    for (const QString& name : wanted) {
        if (families.contains(name, Qt::CaseInsensitive)) {
            font.setFamily(name);
            break;
        }
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

QFont FixedPitchFont(int pointSize) {
    QFont font = QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Mono"))
                     ? QFont(QStringLiteral("DejaVu Sans Mono"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

BaseUnits MeasureBaseUnits(const QFont& font) {
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The original platform's rounding of the 52-letter average.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QFont UseDialogFont(const char* face, int pointSize) {
    QFont font = DialogFont(face, pointSize);
    BaseUnits units = MeasureBaseUnits(font);
    engine::SetDialogBaseUnits(units.x, units.y);
    return font;
}

} // namespace qtview
