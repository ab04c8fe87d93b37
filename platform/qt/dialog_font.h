// The dialog font and the dialog units it defines. Templates ask for "MS Sans Serif" 8; the
// desktop rarely has it, so the closest sans-serif face it has is taken at the same point size,
// and its own metrics set the base units (as the original platform did from its font), so the
// layout keeps its proportions with whatever face stands in.
#pragma once

#include <QFont>

namespace qtview {

QFont DialogFont(const char* face, int pointSize);

// The fuse-map editor's font: DejaVu Sans Mono when the desktop has it, else the desktop's
// fixed-pitch font, at the dialog font's size, so that the fuse columns line up.
QFont FixedPitchFont(int pointSize);

struct BaseUnits {
    int x; // pixels per 4 horizontal dialog units: average width of A..Z a..z
    int y; // pixels per 8 vertical dialog units: the font's height
};
BaseUnits MeasureBaseUnits(const QFont& font);

// Picks the font of a template's face and size, measures it and hands the base units to the
// dialog engine; returns the font for the dialog's controls.
QFont UseDialogFont(const char* face, int pointSize);

} // namespace qtview
