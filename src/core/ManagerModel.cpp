/*
 * Turns note records into the manager's rows, orders them, and decides commands, show actions and
 * window placement, keeping no changing state between calls. BuildManagerListing counts and
 * filters the notes and fills the matching rows with display texts plus raw times; SortManagerRows
 * then orders by the raw times, since formatted dates would not sort by date. A time of 0 stands
 * for no date throughout. Placement goes through an IniFile the caller passes in, and written
 * values reach the disk only when the caller saves it.
 */
#include "core/ManagerModel.h"

#include "core/IniFile.h"
#include "core/SearchText.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace pv {

namespace {
// Reading and writing the placement share these key names, so a renamed key no longer finds values
// stored before.
const QString kState = QStringLiteral("State");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kToolBar = QStringLiteral("ToolBar");
const QString kStatusBar = QStringLiteral("StatusBar");
} // namespace

QString ManagerNoteText(const QString &note)
{
    QString text = note;
    // Pairs go first: replacing LF first would leave the CR of "a\r\nb" in front of the space. A
    // CR on its own stays in the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QString ManagerAlarmText(bool alarmEnabled, TDateTime alarmTime, const QLocale &locale)
{
    if (!alarmEnabled || alarmTime == 0)
        return QString();
    return DateToStr(alarmTime, locale) + QStringLiteral(" (") + TimeToShortStr(alarmTime, locale) + QLatin1Char(')');
}

std::optional<TDateTime> ManagerCreatedTime(const QString &created, const QLocale &locale)
{
    // The time in brackets is the locale's short time, or the 24-hour form
    // older copies wrote.
    static const QRegularExpression withMinutes(QStringLiteral("^(.*\\S)\\s*\\(([^()]*)\\)$"));
    TDateTime value = 0;
    // The last bracket pair is taken as the time, with the blanks before it dropped: "3/4/2025
    // (10:30)" splits into "3/4/2025" and "10:30".
    if (const QRegularExpressionMatch m = withMinutes.match(created.trimmed()); m.hasMatch()) {
        QTime time;
        TDateTime date = 0;
        // The part before the brackets must be a bare date; one that already carries a time, as in
        // "3/4/2025 09:00 (10:30)", is refused.
        if (TryShortStrToTime(m.captured(2), &time, locale) && TryStrToDateTime(m.captured(1), &date, locale)
            && TimeOf(date) == 0)
            return EncodeDateTime(DateTimeToQDateTime(date).date(), time);
        // A text that ends in brackets but does not read is not tried again as the plain form
        // below.
        return std::nullopt;
    }
    if (TryStrToDateTime(created, &value, locale))
        return value;
    return std::nullopt;
}

QString ManagerCreatedText(const QString &created, const QLocale &locale)
{
    const std::optional<TDateTime> value = ManagerCreatedTime(created, locale);
    if (!value)
        return created;
    return DateToStr(*value, locale) + QStringLiteral(" (") + TimeToShortStr(*value, locale) + QLatin1Char(')');
}

bool MatchesSearch(const QString &rowText, const QString &search)
{
    return ContainsFolded(rowText, search);
}

ManagerListing BuildManagerListing(const QList<ManagerNote> &notes, const QString &search)
{
    ManagerListing listing;
    // Counting comes before the filter, so typing in the search box never changes the totals. The
    // index i is kept in the row because filtering and sorting break the match between row and
    // sticker positions.
    for (int i = 0; i < notes.size(); ++i) {
        const ManagerNote &n = notes[i];
        (n.visible ? listing.shown : listing.hidden)++;
        ManagerRow row;
        row.sticker = i;
        row.text = ManagerNoteText(n.record.Note);
        if (!MatchesSearch(row.text, search))
            continue;
        row.status = n.visible ? QStringLiteral("V") : QStringLiteral("H");
        row.created = ManagerCreatedText(n.record.Created);
        row.createdTime = ManagerCreatedTime(n.record.Created).value_or(0);
        row.alarmSymbol = n.record.Alarm.AlarmEnabled;
        row.alarmText = ManagerAlarmText(n.record.Alarm.AlarmEnabled, n.record.Alarm.AlarmTime);
        // Tied to the text, so a row with an empty alarm cell also sorts as undated, even if its
        // record still holds a time.
        row.alarmTime = row.alarmText.isEmpty() ? 0 : n.record.Alarm.AlarmTime;
        listing.rows.append(row);
    }
    return listing;
}

ManagerSort NextManagerSort(ManagerSort current, int clickedColumn)
{
    if (current.column == clickedColumn)
        return {clickedColumn, current.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder};
    return {clickedColumn, Qt::AscendingOrder};
}

namespace {

// Runs of digits and of other characters.
QStringList TextRuns(const QString &text)
{
    // "note 10b" gives "note ", "10", "b". No run is ever empty, so the caller may look at the
    // first character of each; an empty text gives no runs.
    QStringList runs;
    for (qsizetype i = 0; i < text.size();) {
        const bool digits = text[i].isDigit();
        qsizetype end = i + 1;
        while (end < text.size() && text[end].isDigit() == digits)
            ++end;
        runs.append(text.mid(i, end - i));
        i = end;
    }
    return runs;
}

// As a person reads: case ignored, numbers by their value ("note 9" before
// "note 10"). QCollator's numeric mode needs ICU, which not every Qt has.
int NaturalCompare(const QString &a, const QString &b)
{
    const QStringList x = TextRuns(a.toCaseFolded());
    const QStringList y = TextRuns(b.toCaseFolded());
    for (qsizetype i = 0; i < x.size() && i < y.size(); ++i) {
        int c = 0;
        if (x[i][0].isDigit() && y[i][0].isDigit()) {
            // Compared as text, so a number of any length cannot overflow. Without leading zeros
            // the longer run is the larger number: "9" comes before "10" by length, and "007"
            // equals "7". One digit is always kept, so "000" becomes "0".
            QString m = x[i];
            QString n = y[i];
            while (m.size() > 1 && m[0] == u'0')
                m.remove(0, 1);
            while (n.size() > 1 && n[0] == u'0')
                n.remove(0, 1);
            c = m.size() != n.size() ? (m.size() < n.size() ? -1 : 1) : m.compare(n);
        } else {
            c = x[i].localeAwareCompare(y[i]);
        }
        if (c != 0)
            return c;
    }
    // All shared runs are equal here, so the text with fewer runs comes first: "note" before
    // "note2".
    return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

} // namespace

void SortManagerRows(QList<ManagerRow> &rows, ManagerSort sort)
{
    if (sort.column < 0 || sort.column > 3)
        return;
    const bool ascending = sort.order == Qt::AscendingOrder;
    // Negative: a before b in ascending order.
    auto compare = [&](const ManagerRow &a, const ManagerRow &b) -> int {
        switch (sort.column) {
        case 0:
            return NaturalCompare(a.text, b.text);
        case 1:
            return QString::compare(a.status, b.status);
        case 2:
            return a.createdTime < b.createdTime ? -1 : a.createdTime > b.createdTime ? 1 : 0;
        default:
            return a.alarmTime < b.alarmTime ? -1 : a.alarmTime > b.alarmTime ? 1 : 0;
        }
    };
    auto undated = [&](const ManagerRow &r) {
        return (sort.column == 2 && r.createdTime == 0) || (sort.column == 3 && r.alarmTime == 0);
    };
    // The stable sort keeps equal rows in their incoming order. Two undated rows count as equal,
    // and descending tests c > 0 instead of negating the ascending answer, because a comparison
    // that is true both ways for equal rows breaks std::stable_sort.
    std::stable_sort(rows.begin(), rows.end(), [&](const ManagerRow &a, const ManagerRow &b) {
        // Rows without a date go last in either order.
        if (undated(a) != undated(b))
            return undated(b);
        if (undated(a))
            return false;
        const int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });
}

QString ShownPaneText(int shown)
{
    // Context and source text together are the key of the translation lookup, so changing either
    // loses the translated text.
    return QCoreApplication::translate("TfrmManager", "Shown:%1").arg(shown);
}

QString HiddenPaneText(int hidden)
{
    return QCoreApplication::translate("TfrmManager", "Hidden:%1").arg(hidden);
}

ManagerEnabling ManagerEnablingFor(bool rowSelected, bool canSend, int shown, int hidden)
{
    ManagerEnabling e;
    const int count = shown + hidden;
    e.show = rowSelected;
    e.send = rowSelected && canSend;
    e.closeAll = count > 0;
    e.showHidden = hidden > 0;
    e.hideAll = count > 0 && shown > 0;
    e.order = count > 1;
    return e;
}

ShowAction ShowActionFor(bool visible, int posStatus, int formStatus, int stickerCount)
{
    if (!visible)
        return ShowAction::ShowHidden;
    // Any other value of either status, including 0, falls through to Restore.
    if (posStatus == 1 && formStatus == 1)
        return stickerCount < 2 ? ShowAction::Raise : ShowAction::Pulse;
    return ShowAction::Restore;
}

QPoint AlarmSettingsCorner(QSize screen, QSize body)
{
    // Screen 1920 x 1080 and body 200 x 100 give (1920 - 100) / 2 = 910 and (1080 - 50) / 2 = 515.
    return QPoint((screen.width() - body.width() / 2) / 2, (screen.height() - body.height() / 2) / 2);
}

ManagerPlacement ReadManagerPlacement(const IniFile &ini, const QRect &current)
{
    ManagerPlacement p;
    const int state = ini.ReadInteger(ManagerSection, kState, 0);
    if (state == 0) {
        // A missing "State" reads as 0, so "Left" decides whether bounds were ever stored; without
        // it bounds stays empty. A state other than 0 or 2 gives neither bounds nor maximised.
        if (ini.ValueExists(ManagerSection, kLeft)) {
            p.bounds = QRect(ini.ReadInteger(ManagerSection, kLeft, current.x()),
                             ini.ReadInteger(ManagerSection, kTop, current.y()),
                             ini.ReadInteger(ManagerSection, kWidth, current.width()),
                             ini.ReadInteger(ManagerSection, kHeight, current.height()));
        }
    } else if (state == 2) {
        p.maximised = true;
    }
    p.toolBar = ini.ReadBool(ManagerSection, kToolBar, true);
    p.statusBar = ini.ReadBool(ManagerSection, kStatusBar, true);
    return p;
}

void WriteManagerPlacement(IniFile &ini, bool maximised, const QRect &bounds, bool toolBar, bool statusBar)
{
    if (maximised) {
        ini.WriteInteger(ManagerSection, kState, 2);
    } else {
        ini.WriteInteger(ManagerSection, kState, 0);
        ini.WriteInteger(ManagerSection, kLeft, bounds.x());
        ini.WriteInteger(ManagerSection, kTop, bounds.y());
        ini.WriteInteger(ManagerSection, kWidth, bounds.width());
        ini.WriteInteger(ManagerSection, kHeight, bounds.height());
    }
    ini.WriteBool(ManagerSection, kToolBar, toolBar);
    ini.WriteBool(ManagerSection, kStatusBar, statusBar);
}

} // namespace pv
