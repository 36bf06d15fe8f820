#pragma once
// Moves a borderless window by the widgets that stand for its caption.
#include <QObject>
#include <QPoint>

#include <initializer_list>
#include <optional>

class QMouseEvent;
class QWidget;

namespace pv {

// Watches the given handles (a title, an icon on it...) and drags `window`
// with the left button: the window manager moves the window when it can,
// otherwise the mouse moves it here. Only press, move and release of the
// handles are taken; every other event passes on. Owned by the window.
class WindowDragger : public QObject {
public:
    WindowDragger(QWidget *window, std::initializer_list<QWidget *> handles);

    // Starts watching one more handle.
    void AddHandle(QWidget *handle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool MouseEvent(QMouseEvent *event);

    QWidget *m_window;
    // Dragging by hand where the window manager does not move the window.
    std::optional<QPoint> m_dragStart;
    QPoint m_dragOrigin;
};

} // namespace pv
