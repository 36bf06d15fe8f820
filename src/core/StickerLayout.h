#pragma once
// Arithmetic of the sticker window that needs no window: the random source,
// placement, identifiers and texts made at creation, the caption-button
// layout and the steps of the slide and lift movements.
#include "core/DateTime.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace pv {

// ---- Random numbers -------------------------------------------------------

// Uniform integer 0..n-1 from the program's generator; 0 when n <= 0.
int Random(int n);
// Seeds the generator (once at start-up).
void SeedRandom(quint32 seed);
// Replaces the generator (tests); an empty function restores the real one.
// The function gets n > 0 and must return 0..n-1.
void SetRandomSource(std::function<int(int)> source);

// ---- Texts and identifiers --------------------------------------------------

// Every "^^" of a stored note becomes a line feed.
QString ExpandLineBreaks(const QString &note);
// A note's text is carried in its line form, the "Note" value of the store
// and of the wire: each line break written as "^^", CRs dropped. Every
// reader takes "^^" for a line break, so a typed "^^" or a "^" just before a
// line break does not come back from it, nor, in the store (whose values
// lose the blanks at their ends), a blank at either end of the text. Such a
// text goes in its exact form as well ("NoteText"): the text without CRs,
// with "%" as "%25", each LF as "%0A", and a blank first or last character
// as "%20" (space), "%09" (tab), "%0B" or "%0C".
// The exact form of `text`, or empty when its line form gives it back.
// `endsTrimmed`: the value loses blanks at its ends (true for the store).
QString NoteExactForm(const QString &text, bool endsTrimmed);
// The text of an exact form: "%" and two hexadecimal digits become that
// character; any other "%" stays as it is.
QString NoteFromExactForm(const QString &exact);
// The identifier of a sticker: its ColorIndex in decimal followed by the
// moment as "ddmmyyhhnnss" (hue 35 on 14 December 2024 17:14:05 gives
// "35141224171405").
QString MakeStickerID(int colorIndex, TDateTime moment);
// The first of id, id + "_2", id + "_3", ... that `taken` does not claim, so
// two notes made within one second never share an attachment folder.
QString FirstFreeStickerID(const QString &id, const std::function<bool(const QString &)> &taken);
// Whether a note text fits the note store's lines ("NoteN=" and the text with
// each line break stored as "^^", and "NoteTextN=" and its exact form when it
// needs one) within the store's bound, so that it comes back whole after a
// restart.
bool NoteFitsStore(const QString &text);
// What of a note a label of `lines` lines, each at most `charsPerLine`
// characters wide, can show: its first `lines` lines, each cut to what
// `lines` wrapped lines hold. Laying out a long note whole would hold up the
// user-interface thread for seconds; this part looks the same.
QString VisibleNoteText(const QString &text, int lines, int charsPerLine);
// Scrolling a note's text in its label, by the lines the label shows: the
// text (LF line breaks) wrapped at words to `width` pixels in `font`, each
// line feed ending a line, as a word-wrapping label lays it out. `from` is
// the start of a shown line. Only a bounded stretch of text around `from` is
// laid out, so a note of a megabyte scrolls as fast as a short one.
// The start of the line after the one at `from` (the text's size after the last).
int NextNoteLineStart(const QString &text, int from, const QFont &font, int width);
// The start of the line before the one at `from` (0 on the first).
int PreviousNoteLineStart(const QString &text, int from, const QFont &font, int width);
// Whether the text from `from` on needs more than `height` pixels: more
// follows below what a label of that height shows.
bool NoteTextGoesOnBelow(const QString &text, int from, const QFont &font, int width, int height);
inline const QString NoteTooLongMessage =
    QStringLiteral("This note cannot grow any longer: a note holds at most 1 MB of text. The last change was not made.");
// Creation text of a new sticker: the short date and, in brackets, the
// locale's short time ("14/12/2024 (17:04)", "3/9/2024 (8:00 AM)").
QString CreationCaption(TDateTime moment, const QLocale &locale = QLocale());
// Text of lblAlarmTime: the same form.
QString AlarmTimeCaption(TDateTime moment, const QLocale &locale = QLocale());

// ---- Accessible names ---------------------------------------------------------

// A plain word for a note's body colour, for a screen reader: "yellow",
// "orange", "red", "pink", "purple", "blue", "turquoise", "green", or
// "grey", "white", "black" for colours without much hue.
QString ColourWord(const QColor &colour);
// The name a screen reader gives a note's window, so that notes differ:
// the first line of its text with something in it (cut at 60 characters),
// or "Empty note", then "<colour> note" and the creation text.
// "Buy milk, yellow note, 16.12.2026 (19:02)".
QString NoteWindowName(const QString &note, const QColor &body, const QString &created);

// ---- Placement --------------------------------------------------------------

// Where a freshly made sticker starts: near the top right corner.
// random100a and random100b are the two Random(100) draws, in that order.
QPoint InitialStickerPosition(QSize screen, QSize window, int random100a, int random100b);

// Where a new sticker opens beside the notes already shown, given their top
// left corners: at `wanted` (the placement rule's place) unless a note stands
// there (its corner within NewNoteStep pixels on both axes, so the new one
// would all but cover it), then the first place free of them one step
// further down and to the left at a time (NewNoteStep on each axis), which
// leaves the caption bar of the note below in sight. When the next step
// would leave the screen the stepping ends and `wanted` is kept.
QPoint NewStickerPlace(QPoint wanted, QSize window, QSize screen, const QList<QPoint> &shown);
inline constexpr int NewNoteStep = 20;

// The stored top (or left) edge of a restored sticker: -1 asks for a random
// place wholly on the screen (Random(screen - window)); a value beyond
// screen - window is pulled back to it; other values stay, negative ones
// included, except that a window that would lie wholly above (or left of)
// the screen comes back to 0.
int RestoredEdge(int stored, int screenExtent, int windowExtent);

// ---- Layout -----------------------------------------------------------------

struct CaptionButtonLefts
{
    int close = 0;
    int slide = 0;
    int top = 0;
    int roll = 0;
};
// Right-aligned caption buttons: close 3 pixels from the right edge, then
// slide, top and roll each directly left of the one before.
CaptionButtonLefts ArrangeCaptionButtonLefts(int windowWidth, int closeWidth, int slideWidth, int topWidth,
                                             int rollWidth);

// The window moves of sliding out towards the right screen edge, in order,
// from a sticker at `from` (the final placement at the edge comes after).
std::vector<QRect> SlideOutSteps(const QRect &from, int screenWidth);
// The moves of sliding back from the strip at `from` to savedLeft, for a
// picture of width bodyWidth (the final placement comes after).
std::vector<QRect> SlideBackSteps(const QRect &from, int savedLeft, int bodyWidth);
// Where sliding out ends: the strip at the right screen edge, 20 pixels
// wide and as high as the body picture (a sticker at left 100 on a
// 1,024-pixel screen ends at left 1,004).
QRect SlidOutGeometry(int top, int screenWidth, int bodyHeight);
// Where sliding back ends: at savedLeft, as wide as the body picture, with
// the height the window has.
QRect SlidBackGeometry(int top, int savedLeft, int bodyWidth, int height);
// The tops the window passes when it is lifted to the screen's top edge:
// empty at 0, a single 0 below 20 (negative tops included), otherwise the
// multiples of 20 downwards from just under the top (65 gives 40, 20, 0).
std::vector<int> LiftUpSteps(int top);

// Width of the strip of a slid sticker.
inline constexpr int SlideStripWidth = 20;
// How far a rolled sticker sits left of its unrolled place.
inline constexpr int RollShiftPixels = 13;

// Whether the memo needs a vertical scroll bar: its logical lines are
// higher than the memo.
bool MemoWantsScrollBar(int lineHeight, int lineCount, int memoHeight);

// The primary screen's size, which all placement uses.
QSize ScreenSize();

} // namespace pv
