#pragma once
// Decisions of the operations on all stickers at once (tray hint, tray menu,
// next note, arrangements, close all), as plain functions over a small view
// of each sticker. The main form gathers the views from its Stickers list
// and carries out what these functions decide.
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

namespace pv {

// What the collection operations need to know of one sticker.
struct StickerView
{
    bool shown = true;          // its window is visible (rolled and slid stickers count)
    int width = 225;            // the size it has in place and unrolled
    int height = 160;
    int closeButtonLeft = 206;  // left offset of btnClose inside the sticker
};

// Point the zoom animations start from or end at: it stands for the tray.
QPoint TrayPoint(QSize screen);

// The tray icon's hint: empty while the program closes; otherwise the title,
// then a line "shown notes : <n>" when some are shown and a line
// "hidden notes: <n>" when some are hidden, each line starting with LF CR.
QString BuildTrayHint(const QString &title, int shown, int hidden, bool closing);

// Which items of the tray menu are enabled before it opens.
struct TrayMenuEnabling
{
    bool closeAll = false;   // "Close All..."
    bool showHidden = false; // "Show Hidden"
    bool hideAll = false;    // "Hide All"

    bool operator==(const TrayMenuEnabling &) const = default;
};
TrayMenuEnabling TrayMenuEnablingFor(int shown, int hidden);

// "Next Note" from the sticker at index current: the index of the sticker to
// bring to the top, or -1 when there is nothing to do (fewer than two
// stickers or fewer than two shown). The search starts after current,
// wraps to the first sticker, and picks the first shown one.
int NextNoteIndex(const QList<StickerView> &stickers, int current);

// Where an arrangement puts each sticker: one entry per sticker of the list,
// empty for a sticker that stays where it is (a hidden one). Every placed
// sticker is also set in place and unrolled and brought to the top, in list
// order. All empty when there are fewer than two stickers.
using Placements = QList<std::optional<QPoint>>;

// Stickers stacked 15 pixels right and 20 down from each other, in columns
// that start near the right edge of the screen; a column that runs out of
// the screen starts a new one 100 pixels to the right of the last.
Placements CascadeNotes(QSize screen, const QList<StickerView> &stickers);
// Columns filled from top to bottom, starting 20 pixels from the top.
Placements TileTopAndBottom(QSize screen, const QList<StickerView> &stickers);
// Rows filled from left to right, starting 20 pixels from the top.
Placements TileSideBySide(QSize screen, const QList<StickerView> &stickers);

// "Close All...": what happens after the confirmation (if it is asked).
enum class ConfirmAnswer
{
    Yes,
    No,
    NotShown, // another confirmation was already open
};
struct CloseAllDecision
{
    bool closeNotes = false;
    // Set when CloseAllNotesConfirm takes a new value: it is written to the
    // Configuration section at once, before the notes close.
    std::optional<bool> newConfirmSetting;

    bool operator==(const CloseAllDecision &) const = default;
};
// confirmSetting is Settings.CloseAllNotesConfirm; answer and dontAskAgain
// are the confirmation's result and count only when the question was asked.
CloseAllDecision DecideCloseAll(bool confirmSetting, ConfirmAnswer answer, bool dontAskAgain);
// The order stickers are closed in by "Close All...": from the last to the first.
QList<int> CloseAllOrder(int count);

} // namespace pv
