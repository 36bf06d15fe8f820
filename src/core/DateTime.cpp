/*
 * Converts between TDateTime, a day count with the time of day as its fraction, and Qt dates,
 * locale texts, an exact text, packed file dates and time stamps. Most functions go through
 * EncodeDateTime and DecodeDateTime, which hold the rule for days before the base date; decoding
 * also refuses values outside the years 1 to 9999. Locale formats are split into tokens, changed
 * and joined again, so that quoted words stay intact while years are widened and time zones
 * dropped. Reading a text tries it as a date alone, then as date and time at each space. The Try
 * functions write their result only on success.
 */
#include "core/DateTime.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <vector>

namespace {

// Day 0 of the scale is 30 December 1899, so 1 January 1900 is day 2. A function-local static
// avoids any dependence on the order in which globals are initialized.
const QDate &baseDate()
{
    static const QDate base(1899, 12, 30);
    return base;
}

// Day counts of 1 January of year 1 and 31 December 9999.
constexpr qint64 FirstDay = -693593;
constexpr qint64 LastDay = 2958465;

// Linear milliseconds since the base day, for arithmetic.
bool toLinear(TDateTime value, qint64 *ms)
{
    // Adding straight to the double would fail before the base date, where the fraction still runs
    // forward through the day while the number gets smaller. -1.25 is 29 December 1899, 06:00,
    // which is -86400000 + 21600000 = -64800000 on the linear scale.
    QDate date;
    QTime time;
    if (!DecodeDateTime(value, &date, &time))
        return false;
    *ms = baseDate().daysTo(date) * MSecsPerDay + time.msecsSinceStartOfDay();
    return true;
}

TDateTime fromLinear(qint64 ms)
{
    // Integer division rounds toward zero, so a negative rest is moved into the day before.
    // -64800000 first gives day 0 and rest -64800000, then rest 21600000 and day -1: 29 December
    // 1899, 06:00.
    qint64 days = ms / MSecsPerDay;
    qint64 rest = ms % MSecsPerDay;
    if (rest < 0) {
        rest += MSecsPerDay;
        --days;
    }
    // A result outside the years 1 to 9999 becomes 0, as EncodeDateTime does for an invalid date.
    if (days < FirstDay || days > LastDay)
        return 0;
    return EncodeDateTime(baseDate().addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}

// Shared by the Inc functions from milliseconds to days. A value that cannot be decoded comes back
// unchanged, while a sum that leaves the range gives 0.
TDateTime addLinear(TDateTime value, qint64 ms)
{
    qint64 linear = 0;
    if (!toLinear(value, &linear))
        return value;
    return fromLinear(linear + ms);
}

// ---- Qt format strings -------------------------------------------------

struct FormatToken
{
    bool field = false;  // a run of one format letter
    bool quoted = false; // literal text that was between single quotes
    QChar letter;
    // assemble writes a field from letter and count, not from text, so widenYear and relaxed only
    // need to change the count.
    int count = 0;
    QString text; // literal text (unquoted), or the letter run
};

// Outside quotes these letters form fields and anything else is literal. A field is a run of one
// same letter, so AP makes two tokens, which assemble puts side by side again.
bool isQtFormatLetter(QChar c)
{
    switch (c.unicode()) {
    case u'd': case u'M': case u'y': case u'h': case u'H': case u'm':
    case u's': case u'z': case u'a': case u'A': case u'p': case u'P': case u't':
        return true;
    default:
        return false;
    }
}

// Every kind of space becomes a plain one and runs of them one space, so
// newer locale data (narrow no-break spaces before AM/PM) still reads older
// text and the other way round.
QString normalizeSpaces(const QString &s)
{
    QString out;
    out.reserve(s.size());
    bool lastSpace = false;
    for (QChar c : s) {
        if (c.isSpace()) {
            if (!lastSpace)
                out += u' ';
            lastSpace = true;
        } else {
            out += c;
            lastSpace = false;
        }
    }
    return out;
}

// Splits a format into fields, quoted literals and unquoted literals. "d 'de' MMM" gives the field
// d, a blank, the quoted word de, a blank and the field MMM.
QList<FormatToken> tokenize(const QString &format)
{
    QList<FormatToken> tokens;
    auto literal = [&](QChar c, bool quoted) {
        // A new literal starts after a field or when the quoting changes. That keeps quoted words
        // apart from bare separators, which withoutTimeZone may trim.
        if (tokens.isEmpty() || tokens.last().field || tokens.last().quoted != quoted) {
            FormatToken t;
            t.quoted = quoted;
            tokens.append(t);
        }
        tokens.last().text += c;
    };
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'\'') {
            if (i + 1 < format.size() && format[i + 1] == u'\'') { // '' is a quote
                literal(u'\'', true);
                i += 2;
                continue;
            }
            ++i;
            // Inside quotes a doubled quote stands for one quote character and a single one ends
            // the literal. Without a closing quote the rest of the format is literal.
            while (i < format.size()) {
                if (format[i] == u'\'') {
                    if (i + 1 < format.size() && format[i + 1] == u'\'') {
                        literal(u'\'', true);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(format[i], true);
                ++i;
            }
            continue;
        }
        if (isQtFormatLetter(c)) {
            FormatToken t;
            t.field = true;
            t.letter = c;
            while (i < format.size() && format[i] == c) {
                ++t.count;
                ++i;
            }
            t.text = QString(t.count, c);
            tokens.append(t);
            continue;
        }
        literal(c, false);
        ++i;
    }
    return tokens;
}

// Puts quotes back only where they matter: a letter could be taken for a field, and a quote has to
// be doubled. The word de becomes 'de' again, while a quoted dot comes back bare.
QString quoteLiteral(const QString &text)
{
    bool needsQuotes = false;
    for (QChar c : text) {
        if (c.isLetter() || c == u'\'')
            needsQuotes = true;
    }
    if (!needsQuotes)
        return text;
    QString out = QStringLiteral("'");
    for (QChar c : text) {
        if (c == u'\'')
            out += QStringLiteral("''");
        else
            out += c;
    }
    out += u'\'';
    return out;
}

QString assemble(const QList<FormatToken> &tokens)
{
    QString out;
    for (const FormatToken &t : tokens) {
        if (t.field)
            out += QString(t.count, t.letter);
        else if (t.quoted)
            out += quoteLiteral(t.text);
        else
            out += t.text;
    }
    // Blanks left at either end, for example by a removed field, would otherwise be demanded when
    // a text is parsed.
    return out.trimmed();
}

// What may surround a time zone field, as the blank and brackets do in "HH:mm:ss (t)".
bool isZoneSeparator(QChar c)
{
    return c.isSpace() || c == u',' || c == u'(' || c == u')';
}

// Removes each t field together with the separators around it. "HH:mm:ss (t)" becomes "HH:mm:ss":
// the literals " (" and ")" are trimmed to nothing, and with no part left after the zone no blank
// is put in.
QList<FormatToken> withoutTimeZone(QList<FormatToken> tokens)
{
    for (qsizetype i = 0; i < tokens.size();) {
        if (!(tokens[i].field && tokens[i].letter == u't')) {
            ++i;
            continue;
        }
        bool before = false;
        bool after = false;
        // Only unquoted neighbours are trimmed; a quoted word beside the zone stays whole.
        if (i > 0 && !tokens[i - 1].field && !tokens[i - 1].quoted) {
            QString &t = tokens[i - 1].text;
            while (!t.isEmpty() && isZoneSeparator(t.back()))
                t.chop(1);
        }
        if (i + 1 < tokens.size() && !tokens[i + 1].field && !tokens[i + 1].quoted) {
            QString &t = tokens[i + 1].text;
            while (!t.isEmpty() && isZoneSeparator(t.front()))
                t.remove(0, 1);
        }
        // Trimmed literals stay in the list as empty tokens, so a side counts as present only if
        // it has a field or some text.
        for (qsizetype k = 0; k < i; ++k)
            before = before || tokens[k].field || !tokens[k].text.isEmpty();
        for (qsizetype k = i + 1; k < tokens.size(); ++k)
            after = after || tokens[k].field || !tokens[k].text.isEmpty();
        tokens.removeAt(i);
        if (before && after) { // between two parts: keep them apart
            FormatToken space;
            space.text = QStringLiteral(" ");
            tokens.insert(i, space);
            ++i;
        }
    }
    return tokens;
}

// Dates are written with the full year: dd.MM.yy becomes dd.MM.yyyy.
QList<FormatToken> widenYear(QList<FormatToken> tokens)
{
    for (FormatToken &t : tokens) {
        if (t.field && t.letter == u'y' && t.count != 4)
            t.count = 4;
    }
    return tokens;
}

// Parsing accepts one or two digits wherever the locale writes two.
QString relaxed(const QString &format)
{
    // dd.MM.yyyy becomes d.M.yyyy, which reads 5.3.2024 as well as 05.03.2024. Runs of other
    // lengths, such as the month name MMM, and the year yy are left alone.
    QList<FormatToken> tokens = tokenize(format);
    for (FormatToken &t : tokens) {
        if (!t.field || t.count != 2)
            continue;
        switch (t.letter.unicode()) {
        case u'd': case u'M': case u'h': case u'H': case u'm': case u's':
            t.count = 1;
            break;
        default:
            break;
        }
    }
    return assemble(tokens);
}

bool hasTwoDigitYear(const QString &format)
{
    for (const FormatToken &t : tokenize(format)) {
        if (t.field && t.letter == u'y' && t.count == 2)
            return true;
    }
    return false;
}

// Two-digit years fall in the hundred years around the present.
QDate applyCenturyWindow(QDate date)
{
    // In 2025 the pivot is 1975 and the window runs from 1975 to 2074: 80 gives 1980, while 74
    // first gives 1974 and then moves to 2074. Only the last two digits of the parsed year count,
    // whatever century Qt chose.
    const int pivot = QDate::currentDate().year() - 50;
    int year = (pivot / 100) * 100 + date.year() % 100;
    if (year < pivot)
        year += 100;
    return QDate(year, date.month(), date.day());
}

struct ParseFormats
{
    QStringList dates;      // date formats, most exact first
    // Tells parseDate that the last entry of dates has a two-digit year and must pass through
    // applyCenturyWindow.
    bool lastIsTwoDigit = false;
    QStringList times;
};

ParseFormats parseFormats(const QLocale &locale)
{
    ParseFormats f;
    const QString original = normalizeSpaces(locale.dateFormat(QLocale::ShortFormat));
    f.dates.append(relaxed(ShortDateFormat(locale)));
    // A locale that writes short years gets a second pattern: dd.MM.yy leads to d.M.yyyy and then
    // d.M.yy, so both 05.03.2024 and 05.03.24 are read. It must stay last, because lastIsTwoDigit
    // refers to that place.
    if (hasTwoDigitYear(original)) {
        f.dates.append(relaxed(original));
        f.lastIsTwoDigit = true;
    }
    f.times.append(relaxed(LongTimeFormat(locale)));
    const QString shortTime = relaxed(assemble(withoutTimeZone(tokenize(normalizeSpaces(locale.timeFormat(QLocale::ShortFormat))))));
    // The long and short forms may be equal once relaxed; a second try with the same pattern would
    // gain nothing.
    if (!f.times.contains(shortTime))
        f.times.append(shortTime);
    return f;
}

// toDate has to match the whole text, so a date followed by a time is refused here. The callers
// rely on that when they look for the split point.
QDate parseDate(const QString &text, const ParseFormats &f, const QLocale &locale)
{
    for (qsizetype i = 0; i < f.dates.size(); ++i) {
        QDate d = locale.toDate(text, f.dates[i]);
        if (d.isValid())
            return (f.lastIsTwoDigit && i == f.dates.size() - 1) ? applyCenturyWindow(d) : d;
    }
    return {};
}

QTime parseTime(const QString &text, const ParseFormats &f, const QLocale &locale)
{
    for (const QString &format : f.times) {
        const QTime t = locale.toTime(text, format);
        if (t.isValid())
            return t;
    }
    return {};
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// The fraction is counted away from zero on both sides of the base date: 31 December 1899, 06:00
// is 1.25 and 29 December 1899, 06:00 is -1.25. An invalid time counts as midnight, an invalid
// date gives 0.
TDateTime EncodeDateTime(QDate date, QTime time)
{
    if (!date.isValid())
        return 0;
    const qint64 days = baseDate().daysTo(date);
    const double fraction = time.isValid() ? double(time.msecsSinceStartOfDay()) / double(MSecsPerDay) : 0.0;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

bool DecodeDateTime(TDateTime value, QDate *date, QTime *time)
{
    *date = QDate();
    *time = QTime();
    // Checked before the conversion to an integer, which is undefined for NaN and for huge values.
    // One day of slack on each side is enough here, since the exact limits are tested after
    // rounding.
    if (!std::isfinite(value) || value < double(FirstDay - 1) || value > double(LastDay + 1))
        return false;
    double whole = 0;
    // modf gives both parts the sign of the value, so the fraction is made positive to get the
    // time of day: -1.25 splits into day -1 and 0.25, which is 06:00.
    const double fraction = std::modf(value, &whole);
    qint64 days = qint64(whole);
    qint64 ms = std::llround(std::fabs(fraction) * double(MSecsPerDay));
    // Rounding to milliseconds can reach a full day, which QTime cannot hold: 5.999999999 gives
    // 86400000 ms and becomes day 6, 00:00.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        days += value < 0 ? -1 : 1;
    }
    if (days < FirstDay || days > LastDay)
        return false;
    *date = baseDate().addDays(days);
    *time = QTime::fromMSecsSinceStartOfDay(int(ms));
    return true;
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(value, &date, &time))
        return {};
    return QDateTime(date, time, Qt::LocalTime);
}

TDateTime QDateTimeToDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    // A TDateTime carries no time zone, so a UTC or offset time is turned into local wall-clock
    // time first.
    const QDateTime local = dateTime.toLocalTime();
    return EncodeDateTime(local.date(), local.time());
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Today()
{
    return EncodeDateTime(QDate::currentDate());
}

// Decoding rounds to the millisecond before the date is taken, so 5.999999999 belongs to day 6
// here, and TimeOf gives 0 for it.
TDateTime DateOf(TDateTime value)
{
    QDate date;
    QTime time;
    return DecodeDateTime(value, &date, &time) ? EncodeDateTime(date) : 0;
}

// The result is positive before the base date as well: -1.25 gives 0.25.
TDateTime TimeOf(TDateTime value)
{
    QDate date;
    QTime time;
    return DecodeDateTime(value, &date, &time) ? double(time.msecsSinceStartOfDay()) / double(MSecsPerDay) : 0;
}

TDateTime IncMilliSecond(TDateTime value, qint64 count)
{
    return addLinear(value, count);
}

TDateTime IncSecond(TDateTime value, qint64 count)
{
    return addLinear(value, count * 1000);
}

TDateTime IncMinute(TDateTime value, qint64 count)
{
    return addLinear(value, count * 60000);
}

TDateTime IncHour(TDateTime value, qint64 count)
{
    return addLinear(value, count * 3600000);
}

// A day is a fixed 86400000 ms on the linear scale, so the time of day stays the same across a
// change to or from summer time.
TDateTime IncDay(TDateTime value, int count)
{
    return addLinear(value, qint64(count) * MSecsPerDay);
}

TDateTime IncMonth(TDateTime value, int count)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(value, &date, &time))
        return value;
    // addMonths falls back to the last day of a shorter month: 31 January plus one month is 28 or
    // 29 February. Unlike the linear steps, a move out of the years 1 to 9999 returns the value
    // unchanged.
    const QDate moved = date.addMonths(count);
    if (!moved.isValid() || moved.year() < 1 || moved.year() > 9999)
        return value;
    return EncodeDateTime(moved, time);
}

// Going by months gives 29 February plus one year as 28 February.
TDateTime IncYear(TDateTime value, int count)
{
    return IncMonth(value, count * 12);
}

// Used for writing and, through parseFormats, for reading, so a date written for a locale can be
// read back with it.
QString ShortDateFormat(const QLocale &locale)
{
    return assemble(widenYear(tokenize(normalizeSpaces(locale.dateFormat(QLocale::ShortFormat)))));
}

QString LongTimeFormat(const QLocale &locale)
{
    QString format = assemble(withoutTimeZone(tokenize(normalizeSpaces(locale.timeFormat(QLocale::LongFormat)))));
    bool hasSeconds = false;
    // Tests fields rather than characters, so an s inside a quoted word does not count as seconds.
    for (const FormatToken &t : tokenize(format))
        hasSeconds = hasSeconds || (t.field && t.letter == u's');
    // Every locale Qt knows has seconds in its long form; this is a fallback.
    return hasSeconds && !format.isEmpty() ? format : QStringLiteral("HH:mm:ss");
}

QString DateTimeToStr(TDateTime value, const QLocale &locale)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(value, &date, &time))
        return {};
    QString text = locale.toString(date, ShortDateFormat(locale));
    // Milliseconds are dropped, and a time of 00:00:00 is left out altogether. The date alone then
    // reads back as midnight in TryStrToDateTime.
    const QTime shown(time.hour(), time.minute(), time.second());
    if (shown != QTime(0, 0)) {
        text += u' ';
        text += locale.toString(shown, LongTimeFormat(locale));
    }
    return text;
}

QString DateToStr(TDateTime value, const QLocale &locale)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(value, &date, &time))
        return {};
    return locale.toString(date, ShortDateFormat(locale));
}

bool TryStrToDateTime(const QString &text, TDateTime *value, const QLocale &locale)
{
    const QString s = normalizeSpaces(text).trimmed();
    if (s.isEmpty())
        return false;
    const ParseFormats f = parseFormats(locale);

    // The whole text is tried as a date first, so a date with blanks inside, such as "5. 3. 2024",
    // is not split.
    if (const QDate d = parseDate(s, f, locale); d.isValid()) {
        *value = EncodeDateTime(d);
        return true;
    }
    // The date and the time may both hold spaces: try every split point.
    for (qsizetype i = s.indexOf(u' '); i > 0; i = s.indexOf(u' ', i + 1)) {
        // The left part must be a complete date before the rest is tried as a time. With the
        // pattern "d. M. yyyy", "5. 3. 2024 14:30" is refused at its first two blanks and read at
        // the third.
        const QDate d = parseDate(s.left(i), f, locale);
        if (!d.isValid())
            continue;
        const QTime t = parseTime(s.mid(i + 1), f, locale);
        if (t.isValid()) {
            *value = EncodeDateTime(d, t);
            return true;
        }
    }
    return false;
}

namespace {

// One way of writing date-times, with a locale that writes it (for its
// digits and its AM/PM texts).
struct LocaleForm
{
    QLocale locale;
    ParseFormats formats;
};

// Patterns alone do not tell forms apart: two locales may share them and still write other digits
// or AM/PM texts, and both are then kept.
QString formKey(const QLocale &locale, const ParseFormats &f)
{
    return f.dates.join(u'|') + u'#' + f.times.join(u'|') + u'#' + locale.zeroDigit() + locale.amText()
           + u'#' + locale.pmText();
}

// Every distinct form Qt's locales write, the likeliest first. Made once;
// reading a store falls back to it only for texts the current locale cannot
// read.
const std::vector<LocaleForm> &otherLocaleForms()
{
    static const std::vector<LocaleForm> forms = [] {
        std::vector<LocaleForm> list;
        QSet<QString> seen;
        auto add = [&](const QLocale &locale) {
            ParseFormats f = parseFormats(locale);
            if (seen.contains(formKey(locale, f)))
                return;
            seen.insert(formKey(locale, f));
            // The key is stored before f is moved into the list, because it is built from f.
            list.push_back({locale, std::move(f)});
        };
        // The order decides how an ambiguous text is read, since the first form that accepts
        // 03/04/2024 wins. A later locale with the same form is skipped, so the earlier place
        // holds.
        add(QLocale::system());
        add(QLocale::c());
        add(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const QLocale &locale :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
            add(locale);
        return list;
    }();
    return forms;
}

// Takes the same steps as TryStrToDateTime, but with formats prepared once, so that a long list of
// forms is not worked out again for each text. The text must already be normalized and trimmed.
bool tryForm(const QString &s, const LocaleForm &form, TDateTime *value)
{
    if (const QDate d = parseDate(s, form.formats, form.locale); d.isValid()) {
        *value = EncodeDateTime(d);
        return true;
    }
    for (qsizetype i = s.indexOf(u' '); i > 0; i = s.indexOf(u' ', i + 1)) {
        const QDate d = parseDate(s.left(i), form.formats, form.locale);
        if (!d.isValid())
            continue;
        const QTime t = parseTime(s.mid(i + 1), form.formats, form.locale);
        if (t.isValid()) {
            *value = EncodeDateTime(d, t);
            return true;
        }
    }
    return false;
}

} // namespace

QString ShortTimeFormat(const QLocale &locale)
{
    QList<FormatToken> tokens = withoutTimeZone(tokenize(normalizeSpaces(locale.timeFormat(QLocale::ShortFormat))));
    // A few short forms (the C locale's) still show seconds and a fraction: a
    // caption has minutes at most, so they go with the separator before them.
    for (qsizetype i = 0; i < tokens.size();) {
        if (!(tokens[i].field && (tokens[i].letter == u's' || tokens[i].letter == u'z'))) {
            ++i;
            continue;
        }
        tokens.removeAt(i);
        // In HH:mm:ss, removing ss leaves a colon at the end, which goes too and leaves HH:mm. The
        // index steps back because the list got shorter before it. A longer literal stays, since
        // it may be more than a separator.
        if (i > 0 && !tokens[i - 1].field && !tokens[i - 1].quoted && tokens[i - 1].text.trimmed().size() == 1) {
            tokens.removeAt(i - 1);
            --i;
        }
    }
    const QString format = assemble(tokens);
    return format.isEmpty() ? QStringLiteral("HH:mm") : format;
}

QString TimeToShortStr(TDateTime value, const QLocale &locale)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(value, &date, &time))
        return {};
    // Seconds are cut, not rounded: 14:59:59 shows as 14:59. TryShortStrToTime normalizes spaces
    // in the same way.
    return normalizeSpaces(locale.toString(QTime(time.hour(), time.minute()), ShortTimeFormat(locale)));
}

bool TryShortStrToTime(const QString &text, QTime *time, const QLocale &locale)
{
    const QString s = normalizeSpaces(text).trimmed();
    // H:mm is the second choice, so 14:30 can be entered in a locale that writes AM and PM.
    for (const QString &format : {relaxed(ShortTimeFormat(locale)), QStringLiteral("H:mm")}) {
        const QTime t = locale.toTime(s, format);
        if (t.isValid()) {
            *time = t;
            return true;
        }
    }
    return false;
}

bool TryStrToDateTimeAnyLocale(const QString &text, TDateTime *value, const QLocale &locale)
{
    // The given locale goes first because a text may fit several with different meanings. The list
    // of all forms is built only once this fails.
    if (TryStrToDateTime(text, value, locale))
        return true;
    const QString s = normalizeSpaces(text).trimmed();
    if (s.isEmpty())
        return false;
    for (const LocaleForm &form : otherLocaleForms()) {
        if (tryForm(s, form, value))
            return true;
    }
    return false;
}

QString DateTimeToExactStr(TDateTime value)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(value, &date, &time))
        return {};
    // Each arg call fills the lowest places still open: the year takes %1, the next five texts %2
    // to %6 in one call, and the milliseconds %7. Fixed widths give texts such as
    // 2024-03-05T14:07:09.050.
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(date.month()), twoDigits(date.day()), twoDigits(time.hour()), twoDigits(time.minute()),
             twoDigits(time.second()))
        .arg(time.msec(), 3, 10, QLatin1Char('0'));
}

bool TryExactStrToDateTime(const QString &text, TDateTime *value)
{
    // The fraction may be missing but otherwise needs exactly three digits, and no other text may
    // follow.
    static const QRegularExpression exact(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{3}))?$"));
    const QRegularExpressionMatch m = exact.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     m.captured(7).isEmpty() ? 0 : m.captured(7).toInt());
    // The pattern checks digits only; month 13, 31 April or hour 24 is refused here.
    if (!date.isValid() || date.year() < 1 || !time.isValid())
        return false;
    *value = EncodeDateTime(date, time);
    return true;
}

TDateTime StrToDateTimeDef(const QString &text, TDateTime defaultValue, const QLocale &locale)
{
    TDateTime value = 0;
    return TryStrToDateTime(text, &value, locale) ? value : defaultValue;
}

// Follows its own rules, not Qt's: letters count in either case, n means minutes, and text in
// single or double quotes is copied. Without a closing quote the rest of the format is copied.
QString FormatDateTime(const QString &format, TDateTime value)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(value, &date, &time))
        return {};
    QString out;
    bool afterHour = false; // an m run right after an hour run means minutes
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype close = format.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? format.size() : close;
            out += QStringView(format).mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        if (lower != u'd' && lower != u'm' && lower != u'y' && lower != u'h' && lower != u'n'
            && lower != u's' && lower != u'z') {
            out += c;
            ++i;
            continue;
        }
        int count = 0;
        while (i < format.size() && format[i].toLower() == lower) {
            ++count;
            ++i;
        }
        switch (lower.unicode()) {
        case u'd':
            out += count >= 2 ? twoDigits(date.day()) : QString::number(date.day());
            break;
        case u'm':
            // Separators and quoted text do not reset afterHour; only the next letter run does. So
            // mm is minutes in hh:mm, the month in dd.mm, and the month again in hh:nn:mm.
            if (afterHour)
                out += count >= 2 ? twoDigits(time.minute()) : QString::number(time.minute());
            else
                out += count >= 2 ? twoDigits(date.month()) : QString::number(date.month());
            break;
        case u'y':
            // One or two letters give the last two digits, three or more the full year: 2024 shows
            // as 24 or 2024.
            out += count >= 3 ? QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))
                              : twoDigits(date.year() % 100);
            break;
        case u'h':
            out += count >= 2 ? twoDigits(time.hour()) : QString::number(time.hour());
            break;
        case u'n':
            out += count >= 2 ? twoDigits(time.minute()) : QString::number(time.minute());
            break;
        case u's':
            out += count >= 2 ? twoDigits(time.second()) : QString::number(time.second());
            break;
        case u'z':
            out += count >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                              : QString::number(time.msec());
            break;
        }
        afterHour = lower == u'h';
    }
    return out;
}

quint32 DateTimeToFileDate(TDateTime value)
{
    QDate date;
    QTime time;
    // The year has seven bits counted from 1980, which ends at 2107. 0 stands for anything that
    // cannot be stored.
    if (!DecodeDateTime(value, &date, &time) || date.year() < 1980 || date.year() > 2107)
        return 0;
    // From the top the bits hold year, month and day, then hour, minute and half the seconds. 5
    // March 2024, 14:07:09 gives high 44 * 512 + 3 * 32 + 5 = 22629 and low 14 * 2048 + 7 * 32 + 4
    // = 28900, which reads back as 14:07:08.
    const quint32 high = quint32(date.year() - 1980) << 9 | quint32(date.month()) << 5 | quint32(date.day());
    const quint32 low = quint32(time.hour()) << 11 | quint32(time.minute()) << 5 | quint32(time.second() / 2);
    return high << 16 | low;
}

bool TryFileDateToDateTime(quint32 fileDate, TDateTime *value)
{
    const quint32 high = fileDate >> 16;
    const quint32 low = fileDate & 0xFFFF;
    const int year = int(high >> 9) + 1980;
    const int month = int(high >> 5 & 15);
    const int day = int(high & 31);
    const int hour = int(low >> 11);
    const int minute = int(low >> 5 & 63);
    const int second = int(low & 31) * 2;
    // The bit fields can hold impossible values, such as month 15, minute 63 or second 62. A file
    // date of 0 has month 0 and is refused too.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return false;
    *value = EncodeDateTime(QDate(year, month, day), QTime(hour, minute, second));
    return true;
}

TDateTime FileDateToDateTime(quint32 fileDate)
{
    TDateTime value = 0;
    return TryFileDateToDateTime(fileDate, &value) ? value : 0;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value)
{
    TTimeStamp stamp;
    // NaN, infinities and values beyond ten million days return the default stamp, which keeps the
    // conversions to integers below within range.
    if (!std::isfinite(value) || std::fabs(value) > 1e7)
        return stamp;
    const qint64 ms = std::llround(value * double(MSecsPerDay));
    // Day and time are split toward zero, as in TDateTime itself: -1.25 is -108000000 ms, which
    // gives DateDelta - 1 and 21600000 ms, or 06:00.
    stamp.Date = qint32(DateDelta + ms / MSecsPerDay);
    stamp.Time = qint32((ms < 0 ? -ms : ms) % MSecsPerDay);
    return stamp;
}

bool TryTimeStampToDateTime(const TTimeStamp &stamp, TDateTime *value)
{
    if (stamp.Time < 0 || stamp.Time >= MSecsPerDay || stamp.Date < 1)
        return false;
    // Reverses DateTimeToTimeStamp: below day 0 the fraction is subtracted, so DateDelta - 1 with
    // 21600000 ms gives -1.25 again.
    const double days = double(stamp.Date) - double(DateDelta);
    const double fraction = double(stamp.Time) / double(MSecsPerDay);
    *value = days < 0 ? days - fraction : days + fraction;
    return true;
}
