// Icon resources to QImage and QIcon. The images are built on demand from the registered
// template, which lives for the whole run, so nothing is cached.
#include "platform/qt/icon_image.h"

namespace qtview {

QImage IconImage(const IconTemplate& icon) {
    QImage image(icon.width, icon.height, QImage::Format_RGB32);
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(icon.width) + static_cast<size_t>(x);
            uint8_t index = i < icon.pixels.size() ? icon.pixels[i] & 0x0F : 0;
            image.setPixel(x, y, 0xFF000000u | icon.palette[index]);
        }
    }
    return image;
}

QIcon IconOf(HICON handle) {
    const IconTemplate* icon = IconOfHandle(handle);
    if (!icon) return {};
    return QIcon(QPixmap::fromImage(IconImage(*icon)));
}

QIcon ProgramIcon() {
    const IconTemplate* icon = FindIcon(1);
    if (!icon) return {};
    return QIcon(QPixmap::fromImage(IconImage(*icon)));
}

} // namespace qtview
