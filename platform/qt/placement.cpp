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

QRect OnScreenOf(QRect place, const QWidget* near) {
    const QRect room = ScreenRoom(near);
    place.setWidth(std::min(place.width(), room.width()));
    place.setHeight(std::min(place.height(), room.height()));
    place.moveLeft(std::clamp(place.left(), room.left(), room.right() + 1 - place.width()));
    place.moveTop(std::clamp(place.top(), room.top(), room.bottom() + 1 - place.height()));
    return place;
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
