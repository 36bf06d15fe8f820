#include "common/PictureButton.h"

#include <QLabel>
#include <QMouseEvent>

namespace pv {

bool PictureButtonEvent(QLabel *image, QEvent *event, const QPixmap &normal, const QPixmap &pressed,
                        const std::function<void()> &clicked)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            image->setPixmap(pressed);
        return true;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        image->setPixmap(normal);
        if (image->rect().contains(mouse->position().toPoint()) && clicked)
            clicked();
        return true;
    }
    case QEvent::MouseMove:
        return true;
    default:
        return false;
    }
}

} // namespace pv
