// Message boxes as Qt windows: caption, text, the icon and the buttons of the flags, and the
// button pressed as IDOK, IDCANCEL, IDYES or IDNO (IDABORT, IDRETRY, IDIGNORE for the other
// button sets). Texts are the system's 8-bit bytes, shown as Latin-1.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "platform/windef.h"

namespace qtview {

// The least width of a box whose title bar shows `caption` whole.
int CaptionWidth(const QString& caption, const QFont& font);

// `details`, when not empty, goes in the box's details area, which the person opens.
int RunMessageBox(QWidget* owner, const char* text, const char* caption, UINT flags,
                  const QString& details = {});

} // namespace qtview
