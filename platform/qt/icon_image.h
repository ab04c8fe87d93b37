// The program's icons as Qt images: an icon resource is a palette of 16 colours and one index
// per pixel, drawn opaque like the original 16-colour icon without its mask.
#pragma once

#include <QIcon>
#include <QImage>

#include "platform/resources.h"

namespace qtview {

QImage IconImage(const IconTemplate& icon);
QIcon IconOf(HICON icon); // empty when the handle names no registered icon
QIcon ProgramIcon();      // icon resource 1

} // namespace qtview
