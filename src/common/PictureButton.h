#pragma once
// A picture used as a button (the close picture of the small windows that
// dock under a sticker): the pressed picture shows while the left button is
// down, and a release over the picture clicks it.
#include <QPixmap>

#include <functional>

class QEvent;
class QLabel;

namespace pv {

// Handles one event of `image`'s event filter; true when the event was taken.
bool PictureButtonEvent(QLabel *image, QEvent *event, const QPixmap &normal, const QPixmap &pressed,
                        const std::function<void()> &clicked);

// Makes assistive technology see `image` as a push button whose press
// action clicks it (through the same events a mouse click sends). Call it
// before anything else is set on the picture: its accessible object is made
// once.
void ExposeAsPushButton(QLabel *image);

} // namespace pv
