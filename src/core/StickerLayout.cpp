/*
 * Computes what sticker windows need as numbers and strings: random placement, note encodings,
 * names, wrapped-line positions and the frames of slide and lift movements. The functions take
 * their measurements as arguments and return results, leaving it to the caller to move windows or
 * store text. State kept between calls is limited to the random generator and its optional
 * replacement, which are shared without a lock. The note functions build on each other: the exact
 * form is tested against ExpandLineBreaks, and the size check against the exact form. The
 * scrolling functions share one layout routine that reports line starts and bottoms.
 */
#include "core/StickerLayout.h"

#include <QRegularExpression>

#include "core/IniFile.h"
#include "core/Utils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cstdlib>
#include <random>

namespace pv {

namespace {

std::mt19937 &Generator()
{
    // Built and seeded from the random device on first use; SeedRandom then resets the same
    // object, so a fixed seed repeats the sequence.
    static std::mt19937 generator(std::random_device{}());
    return generator;
}

std::function<int(int)> &RandomOverride()
{
    static std::function<int(int)> source;
    return source;
}

} // namespace

int Random(int n)
{
    if (n <= 0)
        return 0;
    // The replacement's result is forced into 0..n-1, so callers can rely on the range even when
    // it returns something else. Seeding does not affect it.
    if (const auto &source = RandomOverride())
        return qBound(0, source(n), n - 1);
    return std::uniform_int_distribution<int>(0, n - 1)(Generator());
}

void SeedRandom(quint32 seed)
{
    Generator().seed(seed);
}

void SetRandomSource(std::function<int(int)> source)
{
    RandomOverride() = std::move(source);
}

QString ExpandLineBreaks(const QString &note)
{
    // A line feed cannot form a new "^^", so one pass from the start replaces all.
    QString text = note;
    text.replace(QLatin1String("^^"), QLatin1String("\n"));
    return text;
}

namespace {

// The blanks an INI value loses at its ends (after CRs and LFs are gone).
bool isEdgeBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

void appendEscaped(QString &out, QChar c)
{
    // Only the low eight bits are written, so characters passed here must be below 0x100, as "%",
    // the line feed and the edge blanks are.
    static const char digits[] = "0123456789ABCDEF";
    out += u'%';
    out += QLatin1Char(digits[(c.unicode() >> 4) & 0xF]);
    out += QLatin1Char(digits[c.unicode() & 0xF]);
}

} // namespace

QString NoteExactForm(const QString &text, bool endsTrimmed)
{
    QString plain = text;
    plain.remove(u'\r');
    if (plain.isEmpty())
        return QString();
    bool needed = endsTrimmed && (isEdgeBlank(plain.front()) || isEdgeBlank(plain.back()));
    // Without a "^" of its own the line form's every "^^" is a line break.
    if (!needed && plain.contains(u'^')) {
        // Tries the round trip itself: "a^b" comes back unchanged, but "a^^b" comes back with a
        // line feed, and "a^" before a line break becomes "a^^^b", which expands with the break
        // and the "^" swapped.
        QString line = plain;
        line.replace(u'\n', QLatin1String("^^"));
        needed = ExpandLineBreaks(line) != plain;
    }
    if (!needed)
        return QString();

    QString exact;
    exact.reserve(plain.size() + 16);
    const qsizetype last = plain.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        const QChar c = plain[i];
        // Escaping the outermost blank is enough, as it shields those inside it: two spaces before
        // "a" become "%20 a". "%" must be escaped too, or a typed "%0A" would decode to a line
        // feed.
        if (c == u'%' || c == u'\n' || ((i == 0 || i == last) && isEdgeBlank(c)))
            appendEscaped(exact, c);
        else
            exact += c;
    }
    return exact;
}

QString NoteFromExactForm(const QString &exact)
{
    QString text;
    text.reserve(exact.size());
    for (qsizetype i = 0; i < exact.size(); ++i) {
        // A "%" without two hexadecimal digits after it is copied as it is. Decoded characters are
        // not read again, so "%250A" gives "%0A" and not a line feed.
        if (exact[i] == u'%' && i + 2 < exact.size() && HexDigitValue(exact[i + 1]) >= 0
            && HexDigitValue(exact[i + 2]) >= 0) {
            text += QChar(char16_t(HexDigitValue(exact[i + 1]) * 16 + HexDigitValue(exact[i + 2])));
            i += 2;
        } else {
            text += exact[i];
        }
    }
    return text;
}

QString MakeStickerID(int colorIndex, TDateTime moment)
{
    return QString::number(colorIndex) + FormatDateTime(QStringLiteral("ddmmyyhhnnss"), moment);
}

QString FirstFreeStickerID(const QString &id, const std::function<bool(const QString &)> &taken)
{
    if (!taken || !taken(id))
        return id;
    // The loop has no upper limit: it ends only when `taken` turns a candidate down.
    for (int n = 2;; ++n) {
        const QString candidate = id + QLatin1Char('_') + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

bool NoteFitsStore(const QString &text)
{
    // The longest keys the store writes ("Note" or "NoteText" and at most
    // five digits) and "=".
    constexpr qsizetype room = IniFile::MaxLineBytes - 10;
    constexpr qsizetype exactRoom = IniFile::MaxLineBytes - 14;
    // Each unit takes at most three bytes in either form.
    if (text.size() * 3 <= exactRoom)
        return true;
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r')
            continue;
        // A surrogate pair is four bytes: two for each half.
        bytes += u == u'\n' ? 2 : u < 0x80 ? 1 : u < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
        if (bytes > room)
            return false;
    }
    // The exact form needs its own count because it can be longer: a "%" grows from one byte to
    // three, and a line feed from two to three.
    const QString exact = NoteExactForm(text, true);
    if (exact.isEmpty())
        return true;
    bytes = 0;
    for (const QChar c : exact) {
        const char16_t u = c.unicode();
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
        if (bytes > exactRoom)
            return false;
    }
    return true;
}

QString VisibleNoteText(const QString &text, int lines, int charsPerLine)
{
    // One long line can wrap over the whole label, so every line may keep as many characters as
    // all label lines hold together.
    const qsizetype most = qsizetype(std::max(lines, 1)) * std::max(charsPerLine, 1);
    if (text.size() <= most)
        return text;
    QString shown;
    qsizetype start = 0;
    // "<=" keeps the empty line after a final line feed: for "a" and a line feed, the second round
    // starts at the text's size and adds the break.
    for (int line = 0; line < lines && start <= text.size(); ++line) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        if (line > 0)
            shown += QLatin1Char('\n');
        shown += QStringView(text).mid(start, std::min(end - start, most));
        start = end + 1;
    }
    return shown;
}

namespace {

// How much text one look at a scroll position lays out: far more than a
// note's label shows, far less than a long note holds.
constexpr int NoteLayoutStretch = 4096;

// Lays out text[start, end) as a word-wrapping label does and calls `line`
// with each line's start (in `text`) and bottom until it returns false.
template <typename Visit>
void LayOutNoteLines(const QString &text, int start, int end, const QFont &font, int width, Visit line)
{
    QString stretch = text.mid(start, end - start);
    // QTextLayout breaks lines at the separator, not at a line feed. The swap is one character for
    // one, so positions in the stretch still map to `text` by adding `start`.
    stretch.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(stretch, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(std::max(width, 1));
        l.setPosition(QPointF(0, y));
        y += l.height();
        if (!line(start + l.textStart(), y))
            break;
    }
    layout.endLayout();
}

} // namespace

int NextNoteLineStart(const QString &text, int from, const QFont &font, int width)
{
    const int size = int(text.size());
    from = std::clamp(from, 0, size);
    const int end = int(std::min<qint64>(size, qint64(from) + NoteLayoutStretch));
    // Stays at the end of the stretch when no second line turns up, which is the text's size on
    // the last line.
    int next = end;
    int seen = 0;
    LayOutNoteLines(text, from, end, font, width, [&](int lineStart, qreal) {
        // The first line reported is the one at `from` itself; the second is the answer.
        if (++seen == 2) {
            next = lineStart;
            return false;
        }
        return true;
    });
    // A line longer than the stretch (one endless word) is passed a stretch at a time.
    return next;
}

int PreviousNoteLineStart(const QString &text, int from, const QFont &font, int width)
{
    from = std::clamp(from, 0, int(text.size()));
    if (from == 0)
        return 0;
    // From the start of the text line holding the character before `from`
    // (or a stretch back in an endless line) to a little past `from`.
    const int limit = std::max(0, from - NoteLayoutStretch);
    // Starting one character back steps over the line feed that ended the previous line. With
    // "ab", a line feed and "cd", `from` 3 starts at 2 and walks back to 0.
    int start = from - 1;
    while (start > limit && text[start - 1] != u'\n')
        --start;
    // The extra characters let a word that begins at `from` wrap as it does in the label; cut off
    // there, it could seem to fit on the line before.
    const int end = int(std::min<qint64>(text.size(), qint64(from) + 256));
    int previous = start;
    LayOutNoteLines(text, start, end, font, width, [&](int lineStart, qreal) {
        if (lineStart >= from)
            return false;
        previous = lineStart;
        return true;
    });
    return previous;
}

bool NoteTextGoesOnBelow(const QString &text, int from, const QFont &font, int width, int height)
{
    const int size = int(text.size());
    from = std::clamp(from, 0, size);
    const int end = int(std::min<qint64>(size, qint64(from) + NoteLayoutStretch));
    bool below = false;
    LayOutNoteLines(text, from, end, font, width, [&](int, qreal bottom) {
        // Layout ends at the first line that passes the height, so a long note costs no more than
        // the visible part. Text beyond the stretch counts as more below in any case.
        below = bottom > height;
        return !below;
    });
    return below || end < size;
}

QString CreationCaption(TDateTime moment, const QLocale &locale)
{
    return DateToStr(moment, locale) + QStringLiteral(" (") + TimeToShortStr(moment, locale) + QStringLiteral(")");
}

QString AlarmTimeCaption(TDateTime moment, const QLocale &locale)
{
    return DateToStr(moment, locale) + QStringLiteral(" (") + TimeToShortStr(moment, locale) + QStringLiteral(")");
}

QString ColourWord(const QColor &colour)
{
    const QColor hsl = colour.toHsl();
    const int lightness = hsl.lightness();
    // Qt gives hue -1 to colours without one, so they must be sorted out before the bands are
    // searched.
    if (hsl.hslSaturation() < 40 || hsl.hslHue() < 0) {
        if (lightness > 215)
            return QStringLiteral("white");
        return lightness < 40 ? QStringLiteral("black") : QStringLiteral("grey");
    }
    if (lightness > 245)
        return QStringLiteral("white");
    if (lightness < 20)
        return QStringLiteral("black");
    // Hue bands in degrees, each up to its upper bound.
    static const struct
    {
        int upTo;
        const char *word;
    } bands[] = {
        {12, "red"}, {40, "orange"}, {70, "yellow"}, {165, "green"}, {200, "turquoise"},
        {255, "blue"}, {290, "purple"}, {340, "pink"}, {360, "red"},
    };
    const int hue = hsl.hslHue();
    for (const auto &band : bands) {
        if (hue <= band.upTo)
            return QString::fromLatin1(band.word);
    }
    return QStringLiteral("red");
}

QString NoteWindowName(const QString &note, const QColor &body, const QString &created)
{
    QString first;
    // A CR LF pair yields an empty piece between the two, which is skipped like any blank line.
    for (const QString &line : note.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        first = line.simplified();
        if (!first.isEmpty())
            break;
    }
    constexpr int MaxShown = 60;
    // Cutting to 59 characters leaves room for the ellipsis within the 60.
    if (first.size() > MaxShown)
        first = first.left(MaxShown - 1).trimmed() + QChar(0x2026);
    if (first.isEmpty())
        first = QStringLiteral("Empty note");
    QString name = first + QStringLiteral(", ") + ColourWord(body) + QStringLiteral(" note");
    if (!created.trimmed().isEmpty())
        name += QStringLiteral(", ") + created.trimmed();
    return name;
}

QPoint InitialStickerPosition(QSize screen, QSize window, int random100a, int random100b)
{
    // With a screen 1024 wide, a window 200 wide and draws 10 and 30, the corner is at 809, 31.
    return QPoint(screen.width() - window.width() - random100a - 5, random100b + 1);
}

QPoint NewStickerPlace(QPoint wanted, QSize window, QSize screen, const QList<QPoint> &shown)
{
    const auto taken = [&shown](QPoint place) {
        for (const QPoint &corner : shown)
            if (std::abs(corner.x() - place.x()) < NewNoteStep && std::abs(corner.y() - place.y()) < NewNoteStep)
                return true;
        return false;
    };
    // For a wanted place of 800, 10 and a note at 805, 15, the first step to 780, 30 is 25 pixels
    // away horizontally and so free. Only the left and bottom edges are checked, as steps go no
    // other way.
    for (QPoint place = wanted; place.x() >= 0 && place.y() + window.height() <= screen.height();
         place += QPoint(-NewNoteStep, NewNoteStep)) {
        if (!taken(place))
            return place;
    }
    return wanted;
}

int RestoredEdge(int stored, int screenExtent, int windowExtent)
{
    const int room = screenExtent - windowExtent;
    // -1 is tested first because it is a request and not a position. For a 200-pixel window on
    // 1024 pixels, 900 becomes 824, -150 stays and -200 becomes 0.
    if (stored == -1)
        return Random(room);
    if (stored > room)
        return room;
    // Wholly off the screen the note could not be reached any more.
    if (stored <= -windowExtent)
        return 0;
    return stored;
}

CaptionButtonLefts ArrangeCaptionButtonLefts(int windowWidth, int closeWidth, int slideWidth, int topWidth,
                                             int rollWidth)
{
    CaptionButtonLefts lefts;
    lefts.close = windowWidth - closeWidth - 3;
    lefts.slide = lefts.close - slideWidth;
    lefts.top = lefts.slide - topWidth;
    lefts.roll = lefts.top - rollWidth;
    return lefts;
}

std::vector<QRect> SlideOutSteps(const QRect &from, int screenWidth)
{
    std::vector<QRect> steps;
    int x = from.left();
    int w = from.width();
    // While the window is wider than the strip, its right edge stands still and the left one moves
    // in; after that the strip travels 5 pixels a step. From left 100 and width 200 on 1024 pixels
    // it is a strip at 280 and ends at 1005, one past the final 1004, so SlidOutGeometry must
    // still be applied.
    while (x <= screenWidth - SlideStripWidth) {
        if (w > SlideStripWidth) {
            w -= 10;
            x += 10;
        } else {
            w = SlideStripWidth;
            x += 5;
        }
        steps.emplace_back(x, from.top(), w, from.height());
    }
    return steps;
}

std::vector<QRect> SlideBackSteps(const QRect &from, int savedLeft, int bodyWidth)
{
    std::vector<QRect> steps;
    int x = from.left();
    int w = from.width();
    while (x >= savedLeft + SlideStripWidth) {
        x -= SlideStripWidth;
        // The strip keeps its width until it lies within the picture's final place, then its right
        // edge stays at the picture's. Back to left 100 with width 200 from 1004, the width first
        // grows at 264, to 36, and the last step is 104 with 196, short of the final place.
        if (savedLeft + bodyWidth >= x + SlideStripWidth)
            w = savedLeft + bodyWidth - x;
        steps.emplace_back(x, from.top(), w, from.height());
    }
    return steps;
}

QRect SlidOutGeometry(int top, int screenWidth, int bodyHeight)
{
    return QRect(screenWidth - SlideStripWidth, top, SlideStripWidth, bodyHeight);
}

QRect SlidBackGeometry(int top, int savedLeft, int bodyWidth, int height)
{
    return QRect(savedLeft, top, bodyWidth, height);
}

std::vector<int> LiftUpSteps(int top)
{
    if (top == 0)
        return {};
    if (top < 20)
        return {0};
    std::vector<int> steps;
    // Tops below 20 have returned already, so y starts as a positive multiple of 20 and meets 0
    // exactly. Without that the loop's "!= 0" test would be missed.
    int y = 20 * (top / 20);
    do {
        y -= 20;
        steps.push_back(y);
    } while (y != 0);
    return steps;
}

bool MemoWantsScrollBar(int lineHeight, int lineCount, int memoHeight)
{
    // Widened before multiplying, so a very long note cannot overflow int.
    return qint64(lineHeight) * lineCount > memoHeight;
}

QSize ScreenSize()
{
    // Qt returns null when no screen is connected; the fixed size keeps placement working then.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry().size();
    return QSize(1024, 768);
}

} // namespace pv
