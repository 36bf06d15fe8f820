#include "common/WindowUtils.h"

#include "core/StickerCommands.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

QRegion RegionFromBitmap(const QImage &bitmap, QRgb transparent)
{
    if (bitmap.isNull())
        return {};
    const QImage image = bitmap.format() == QImage::Format_RGB32
                                 || bitmap.format() == QImage::Format_ARGB32
                             ? bitmap
                             : bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = transparent & RGB_MASK;
    const int width = image.width();
    const int height = image.height();

    // Runs are collected into one band list and handed over in a single call:
    // rows with the same runs as the band above extend that band, so the list
    // is already in the compact y-x banded form QRegion keeps internally.
    std::vector<QRect> rects;
    std::vector<QRect> row;
    qsizetype bandStart = 0;
    qsizetype bandCount = 0;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        row.clear();
        int x = 0;
        while (x < width) {
            if ((line[x] & RGB_MASK) == key) {
                ++x;
                continue;
            }
            int k = x + 1;
            while (k < width && (line[k] & RGB_MASK) != key)
                ++k;
            row.emplace_back(x, y, k - x, 1);
            // Column k is transparent (or past the end): carry on after it.
            x = k + 1;
        }
        if (row.empty()) {
            bandCount = 0;
            continue;
        }
        bool sameAsBand = bandCount == static_cast<qsizetype>(row.size())
                          && rects[bandStart].bottom() + 1 == y;
        for (qsizetype i = 0; sameAsBand && i < bandCount; ++i) {
            const QRect &above = rects[bandStart + i];
            sameAsBand = above.left() == row[i].left() && above.right() == row[i].right();
        }
        if (sameAsBand) {
            for (qsizetype i = 0; i < bandCount; ++i)
                rects[bandStart + i].setBottom(y);
        } else {
            bandStart = static_cast<qsizetype>(rects.size());
            bandCount = static_cast<qsizetype>(row.size());
            rects.insert(rects.end(), row.begin(), row.end());
        }
    }
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

namespace pv {

ScreenCenterGlide ScreenCenterSteps(QPoint start, const QRect &screen, QSize size, int stepX,
                                    int stepY)
{
    ScreenCenterGlide glide;
    const int targetX = screen.left() + (screen.width() - size.width()) / 2;
    const int targetY = screen.top() + (screen.height() - size.height()) / 2;
    glide.target = QPoint(targetX, targetY);
    if (stepX == 0)
        return glide;

    int left = start.x();
    int top = start.y();
    const int step = std::abs(stepX);
    int distanceX;
    int dx;
    if (targetX > left) {
        distanceX = targetX - left;
        dx = step;
    } else {
        distanceX = left - targetX;
        dx = -step;
    }
    const int distanceY = std::abs(top - targetY);
    const int n = std::abs(distanceX / dx);
    int dy = n != 0 ? distanceY / n : stepY;
    if (top > targetY)
        dy = -dy;

    while (std::abs(left - targetX) > std::abs(dx)) {
        left += dx;
        top += dy;
        glide.steps.emplace_back(left, top);
    }
    return glide;
}

} // namespace pv

namespace {

// Puts the window's opacity back however the move ends.
class OpacityOff
{
public:
    explicit OpacityOff(QWidget *window)
        : m_window(window), m_opacity(window->windowOpacity())
    {
        if (m_opacity < 1.0)
            m_window->setWindowOpacity(1.0);
    }
    ~OpacityOff()
    {
        if (m_opacity < 1.0)
            m_window->setWindowOpacity(m_opacity);
    }
    OpacityOff(const OpacityOff &) = delete;
    OpacityOff &operator=(const OpacityOff &) = delete;

private:
    QWidget *m_window;
    qreal m_opacity;
};

} // namespace

void MoveToScreenCenter(QWidget *window, int width, int height, int stepX, int stepY)
{
    if (!window)
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    // The steps are worked out in advance rather than re-read from the
    // window after each move: a window manager that refuses a move would
    // otherwise keep the loop going for ever.
    const pv::ScreenCenterGlide glide =
        pv::ScreenCenterSteps(window->geometry().topLeft(), screenRect, QSize(width, height),
                              stepX, stepY);
    OpacityOff opacity(window);
    const QSize windowSize = window->size();
    for (const QPoint &step : glide.steps) {
        window->setGeometry(QRect(step, windowSize));
        window->repaint();
    }
    window->setGeometry(QRect(glide.target, windowSize));
}

namespace pv {

namespace {

class AboveNotesWhileActive : public QObject
{
public:
    explicit AboveNotesWhileActive(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [window](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                SetStayOnTopInPlace(window, false);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            SetStayOnTopInPlace(static_cast<QWidget *>(watched), true);
        return false;
    }
};

} // namespace

void KeepAboveNotesWhileActive(QWidget *window)
{
    SetStayOnTopInPlace(window, true);
    new AboveNotesWhileActive(window);
}

void SetStayOnTopInPlace(QWidget *window, bool on)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changed on a native window that is not shown yet, Qt would make the
    // window anew at its showing, dropping the states set on it (out of the
    // taskbar); it opens with the hint it has.
    if (window->windowHandle() && !window->isVisible())
        return;
    window->overrideWindowFlags(window->windowFlags() ^ Qt::WindowStaysOnTopHint);
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, on);
}

void GiveMnemonics(QWidget *menu, bool deep)
{
    QList<QAction *> actions;
    QStringList captions;
    // The letters are chosen afresh for the whole menu, so a caption that
    // changed (Normal / On Top) gets one even where its old letters are taken.
    for (QAction *action : menu->actions()) {
        actions.append(action);
        QString caption = action->isSeparator() ? QString() : action->text();
        caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        caption.remove(u'&');
        caption.replace(u'\x01', QStringLiteral("&&"));
        captions.append(caption);
    }
    const QStringList given = WithMnemonics(captions);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (!actions[i]->isSeparator() && given[i] != actions[i]->text())
            actions[i]->setText(given[i]);
        if (deep && actions[i]->menu())
            GiveMnemonics(actions[i]->menu(), deep);
    }
}

} // namespace pv
