/*
 * Filters the mouse events of the handle widgets and turns a left-button drag into a window move.
 * A press first offers the drag to the platform; only if that is refused does it store the start
 * points that the later move events need.
 */
#include "WindowDragger.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace pv {

WindowDragger::WindowDragger(QWidget *window, std::initializer_list<QWidget *> handles)
    : QObject(window), m_window(window)
{
    for (QWidget *handle : handles)
        AddHandle(handle);
}

void WindowDragger::AddHandle(QWidget *handle)
{
    handle->installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return MouseEvent(static_cast<QMouseEvent *>(event));
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool WindowDragger::MouseEvent(QMouseEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton)
            return false;
        // Without a stored start, any move events that still arrive are ignored and do not compete
        // with the system move.
        if (QWindow *handle = m_window->windowHandle(); handle && handle->startSystemMove()) {
            m_dragStart.reset();
            return true;
        }
        m_dragStart = event->globalPosition().toPoint();
        m_dragOrigin = m_window->pos();
        return true;
    case QEvent::MouseMove:
        if (!m_dragStart || !(event->buttons() & Qt::LeftButton))
            return false;
        // Measured from the press, not the last event: pressed at (100,50) with the window at
        // (20,10), a mouse at (130,45) puts it at (50,5).
        m_window->move(m_dragOrigin + (event->globalPosition().toPoint() - *m_dragStart));
        return true;
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton)
            return false;
        m_dragStart.reset();
        return true;
    default:
        return false;
    }
}

} // namespace pv
