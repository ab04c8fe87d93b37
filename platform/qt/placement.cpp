// Window places. The owner's frame is the rectangle the person sees; a window not yet shown
// has no frame, so its own geometry stands for it.
#include "platform/qt/placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>

namespace qtview {

namespace {

QRect ScreenRoom(const QWidget* near) {
    QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

class CentreOnShow : public QObject {
  public:
    CentreOnShow(QWidget* window, const QWidget* owner)
        : QObject(window), window_(window), owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            QRect place(QPoint(0, 0), window_->size());
            place.moveCenter(owner_ ? owner_->frameGeometry().center()
                                    : ScreenRoom(window_).center());
            window_->move(OnScreenOf(place, owner_ ? owner_.data() : window_).topLeft());
        }
        return false;
    }

  private:
    QWidget* window_;
    QPointer<const QWidget> owner_;
};

} // namespace

namespace {

QRect Fitted(QRect place, const QRect& room) {
    place.setWidth(std::min(place.width(), room.width()));
    place.setHeight(std::min(place.height(), room.height()));
    place.moveLeft(std::clamp(place.left(), room.left(), room.right() + 1 - place.width()));
    place.moveTop(std::clamp(place.top(), room.top(), room.bottom() + 1 - place.height()));
    return place;
}

} // namespace

QRect OnScreenOf(QRect place, const QWidget* near) {
    return Fitted(place, ScreenRoom(near));
}

namespace {

int64_t AreaOnScreens(const QRect& r) {
    int64_t area = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = r.intersected(screen->availableGeometry());
        area += int64_t{common.width()} * common.height();
    }
    return area;
}

int64_t DistanceSquared(const QPoint& p, const QRect& r) {
    const int64_t dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const int64_t dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}

} // namespace

QRect ReachablePlace(QRect frame, int titleHeight, bool whole) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty() || frame.isEmpty()) return frame;
    const QRect title(frame.left(), frame.top(), frame.width(), titleHeight);
    const bool reachable = AreaOnScreens(title) * 3 >= int64_t{title.width()} * title.height() &&
                           AreaOnScreens(frame) * 3 >= int64_t{frame.width()} * frame.height();
    if (reachable && !whole) return frame;
    QRect nearest = screens.front()->availableGeometry();
    for (const QScreen* screen : screens)
        if (DistanceSquared(frame.center(), screen->availableGeometry()) <
            DistanceSquared(frame.center(), nearest))
            nearest = screen->availableGeometry();
    return Fitted(frame, nearest);
}

void CentreWhenShown(QWidget* window, const QWidget* owner) {
    window->installEventFilter(new CentreOnShow(window, owner));
}

QRect BesideOf(const QWidget* owner, QSize size) {
    const QRect room = ScreenRoom(owner);
    if (!owner) {
        QRect place(QPoint(0, 0), size);
        place.moveCenter(room.center());
        return OnScreenOf(place, owner);
    }
    const QRect frame = owner->frameGeometry();
    QRect place(QPoint(frame.right() + 1, frame.top()), size);
    if (place.right() > room.right() && frame.left() - size.width() >= room.left())
        place.moveLeft(frame.left() - size.width());
    return OnScreenOf(place, owner);
}

} // namespace qtview
