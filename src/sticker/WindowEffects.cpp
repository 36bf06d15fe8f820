/*
 * Animates an outline between two rectangles and asks X11 compositors for a window shadow.
 * DrawAnimatedRects takes its rectangles one by one from ZoomStep and shows them with a single
 * ZoomFrame window, blocking the caller until the last step. Both effects do nothing on platforms
 * without a real window system, and a process-wide flag switches the outline off separately.
 */
#include "sticker/WindowEffects.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstring>

namespace pv {

namespace {

bool g_animations = true;

bool RealWindowSystem()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The travelling outline: a frame two pixels wide that takes no input.
class ZoomFrame : public QWidget
{
public:
    ZoomFrame()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint
                               | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void place(const QRect &r)
    {
        // normalized() turns a rectangle with negative width or height the right way round, since
        // a window needs a positive size.
        const QRect frame = r.normalized().adjusted(0, 0, 1, 1);
        setGeometry(frame);
        const QRect local(QPoint(0, 0), frame.size());
        // The mask cuts out the middle and leaves a ring two pixels wide: a frame of 20 x 10 gets
        // a hole of 16 x 6 that shows what lies behind.
        setMask(QRegion(local).subtracted(QRegion(local.adjusted(2, 2, -2, -2))));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(60, 60, 60));
    }
};

} // namespace

void SetAnimationsEnabled(bool enabled)
{
    g_animations = enabled;
}

bool AnimationsEnabled()
{
    return g_animations;
}

QRect ZoomStep(const QRect &from, const QRect &to, int step, int steps)
{
    // Multiplying before dividing keeps the integer steps even: from 0 to 100, step 3 of 10 gives
    // 30, while 3 / 10 first would give 0. The last step gives exactly b. steps must not be 0.
    auto mix = [&](int a, int b) { return a + (b - a) * step / steps; };
    const int left = mix(from.left(), to.left());
    const int top = mix(from.top(), to.top());
    // The edge is left plus width because QRect::right() is one less than that for historical
    // reasons; the size below is then a plain difference.
    const int right = mix(from.left() + from.width(), to.left() + to.width());
    const int bottom = mix(from.top() + from.height(), to.top() + to.height());
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

void DrawAnimatedRects(const QRect &from, const QRect &to)
{
    if (!g_animations || !RealWindowSystem())
        return;
    ZoomFrame frame;
    for (int step = 1; step <= ZoomSteps; ++step) {
        QElapsedTimer clock;
        clock.start();
        const QRect r = ZoomStep(from, to, step, ZoomSteps);
        // Below four pixels the two-pixel borders leave no hole. Such steps are skipped without
        // their pause, so a zoom out of a point starts at once.
        if (r.width() < 4 || r.height() < 4)
            continue;
        frame.place(r);
        // Shown only after the first place(), so it does not appear at a default position first.
        if (!frame.isVisible())
            frame.show();
        frame.repaint();
        // Let the window system show this step; input waits for the end.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        // Each step fills up to 15 ms including its drawing, so ten steps take about 150 ms; a
        // slower step is not followed by a pause.
        const qint64 left = 15 - clock.elapsed();
        if (left > 0)
            QThread::msleep(static_cast<unsigned long>(left));
    }
}

bool RequestDropShadow(QWidget *window, bool shadow)
{
    if (!window || !RealWindowSystem())
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    const char *name = "_COMPTON_SHADOW";
    // The 0 asks for the atom to be created if it does not exist yet, so a reply comes even when
    // no compositor has used the name.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply)
        return false;
    const xcb_atom_t atom = reply->atom;
    // xcb hands over the reply in memory from malloc, which the caller has to free.
    free(reply);
    const quint32 value = shadow ? 1 : 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom,
                        XCB_ATOM_CARDINAL, 32, 1, &value);
    // xcb buffers its requests; without the flush the property could wait until something else is
    // sent.
    xcb_flush(connection);
    return true;
}

} // namespace pv
