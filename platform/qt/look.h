// The look the dialog procedures paint: the view asks the dialog to erase its background and
// its static controls for their colours (the messages the original platform sent), and shows
// what they did: the light-gray background, static texts drawn on it, and the system colours
// everywhere else. The answer is taken when a window is shown and when it is restored.
// Colours come as a whole palette, never mixed: the classic one (light gray, black text, white
// fields) on an ordinary light desktop, the desktop's own on a dark or high-contrast one, where
// light gray under the desktop's light text would be unreadable.
#pragma once

#include <QPalette>
#include <QWidget>
#include <vector>

#include "platform/qt/control_widgets.h"
#include "platform/windef.h"

namespace qtview {

constexpr QRgb kLightGray = qRgb(192, 192, 192); // the stock light-gray brush

void ApplyLook(HWND dlg, QWidget* client, const std::vector<ControlView*>& controls);

// True when the program's windows use the classic palette, false when the desktop's.
bool ClassicLook();
// The classic palette: light-gray windows and buttons, black text, white fields.
QPalette ClassicPalette();

// The look of the windows the templates do not describe, to match the ones they do: message
// boxes and file dialogs (and the questions they ask) on the same light gray, one widget
// style on every desktop, and the focused control marked however it got the focus (Qt marks
// it only after a key moved it there). Call it once a QApplication exists; again is harmless,
// and after the desktop's palette changed (QApplication::setPalette) it chooses again.
void UseProgramLook();

} // namespace qtview
