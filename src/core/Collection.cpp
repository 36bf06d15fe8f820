#include "core/Collection.h"

namespace pv {

QPoint TrayPoint(QSize screen)
{
    return QPoint(screen.width() - 100, screen.height());
}

QString BuildTrayHint(const QString &title, int shown, int hidden, bool closing)
{
    if (closing)
        return QString();
    QString hint = title;
    if (shown > 0)
        hint += QLatin1String("\n\rshown notes : ") + QString::number(shown);
    if (hidden > 0)
        hint += QLatin1String("\n\rhidden notes: ") + QString::number(hidden);
    return hint;
}

TrayMenuEnabling TrayMenuEnablingFor(int shown, int hidden)
{
    TrayMenuEnabling e;
    const int count = shown + hidden;
    e.closeAll = count > 0;
    e.showHidden = hidden > 0;
    e.hideAll = count > 0 && hidden < count;
    return e;
}

int NextNoteIndex(const QList<StickerView> &stickers, int current)
{
    const int count = int(stickers.size());
    int shown = 0;
    for (const StickerView &s : stickers)
        shown += s.shown ? 1 : 0;
    if (count < 2 || shown < 2)
        return -1;

    // An index that is not in the list starts the search at the first sticker.
    const int start = (current >= count - 1 || current < 0) ? 0 : current + 1;
    for (int i = start; i < count; ++i) {
        if (stickers[i].shown)
            return i;
    }
    for (int i = 0; i < count; ++i) {
        if (stickers[i].shown)
            return i;
    }
    return -1;
}

// In the arrangements below a new column (or row) that would no longer fit
// on the screen starts again at the first one. Without that, a long list of
// stickers marches past the screen's edge, where the user cannot reach them.

Placements CascadeNotes(QSize screen, const QList<StickerView> &stickers)
{
    const int count = int(stickers.size());
    Placements placed(count);
    if (count < 2)
        return placed;

    int x0 = screen.width() - 15 * count - stickers.first().closeButtonLeft - 15;
    if (x0 < 0)
        x0 = 0;
    int x = x0;
    int y = 0;
    for (int i = 0; i < count; ++i) {
        const StickerView &s = stickers[i];
        if (!s.shown)
            continue;
        placed[i] = QPoint(x, y);
        x += 15;
        y += 20;
        if (x > screen.width() - s.width || y > screen.height() - s.height) {
            x0 += 100;
            if (x0 > screen.width() - s.width)
                x0 = 0;
            x = x0;
            y = 0;
        }
    }
    return placed;
}

namespace {

// Both tilings fill a line of stickers along one axis, then start the next
// line; a line that would leave the screen starts again at the first one.
// Columns run top to bottom from y 20; rows run left to right from x 0.
Placements TileLines(QSize screen, const QList<StickerView> &stickers, bool columns)
{
    const int count = int(stickers.size());
    Placements placed(count);
    if (count < 2)
        return placed;

    const int firstAlong = columns ? 20 : 0;
    const int firstAcross = columns ? 0 : 20;
    const int screenAlong = columns ? screen.height() : screen.width();
    const int screenAcross = columns ? screen.width() : screen.height();
    int along = firstAlong;
    int across = firstAcross;
    for (int i = 0; i < count; ++i) {
        const StickerView &s = stickers[i];
        if (!s.shown)
            continue;
        const int sizeAlong = columns ? s.height : s.width;
        const int sizeAcross = columns ? s.width : s.height;
        placed[i] = columns ? QPoint(across, along) : QPoint(along, across);
        if (along + 2 * sizeAlong < screenAlong) {
            along += sizeAlong;
        } else {
            along = firstAlong;
            across += sizeAcross;
            if (across > screenAcross - sizeAcross)
                across = firstAcross;
        }
    }
    return placed;
}

} // namespace

Placements TileTopAndBottom(QSize screen, const QList<StickerView> &stickers)
{
    return TileLines(screen, stickers, true);
}

Placements TileSideBySide(QSize screen, const QList<StickerView> &stickers)
{
    return TileLines(screen, stickers, false);
}

CloseAllDecision DecideCloseAll(bool confirmSetting, ConfirmAnswer answer, bool dontAskAgain)
{
    CloseAllDecision d;
    if (!confirmSetting) {
        d.closeNotes = true; // no question: the setting stays off
        return d;
    }
    if (answer != ConfirmAnswer::Yes)
        return d; // a refused or unshown question changes nothing
    d.closeNotes = true;
    d.newConfirmSetting = !dontAskAgain;
    return d;
}

QList<int> CloseAllOrder(int count)
{
    QList<int> order;
    order.reserve(qMax(count, 0));
    for (int i = count - 1; i >= 0; --i)
        order.append(i);
    return order;
}

} // namespace pv
