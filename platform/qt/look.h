// The look the dialog procedures paint: the view asks the dialog to erase its background and
// its static controls for their colours (the messages the original platform sent), and shows
// what they did: the light-gray background, static texts drawn on it, and the system colours
// everywhere else. The answer is taken when a window is shown and when it is restored.
#pragma once

#include <QWidget>
#include <vector>

#include "platform/qt/control_widgets.h"
#include "platform/windef.h"

namespace qtview {

constexpr QRgb kLightGray = qRgb(192, 192, 192); // the stock light-gray brush

void ApplyLook(HWND dlg, QWidget* client, const std::vector<ControlView*>& controls);

// The look of the windows the templates do not describe, to match the ones they do: message
// boxes and file dialogs (and the questions they ask) on the same light gray, one widget
// style on every desktop, and the focused control marked however it got the focus (Qt marks
// it only after a key moved it there). Call it once a QApplication exists; again is harmless.
void UseProgramLook();

} // namespace qtview
