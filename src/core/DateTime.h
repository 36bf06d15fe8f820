#pragma once
// Date-time values as the note store, the wire and the alarms use them: a
// day count since 30 December 1899 00:00 whose fraction is the time of day,
// in local wall-clock time. Before that day the whole part counts back and
// the fraction still adds the time of day (-1.25 is 29 December 1899 06:00).
//
// Text forms: DateTimeToStr writes the locale's short date (two-digit years
// widened to four) and, unless the time is exactly midnight, a space and the
// locale's long time without the time zone. StrToDateTimeDef reads that back
// under the same locale.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cstdint>

using TDateTime = double;

// Milliseconds in a day.
inline constexpr qint64 MSecsPerDay = 86400000;

// Wall-clock date and time to a day count; an invalid date gives 0.
// An invalid time counts as midnight.
TDateTime EncodeDateTime(QDate date, QTime time = QTime(0, 0));
// Day count to date and time (millisecond precision, rounded to nearest).
// False, with both outputs invalid, for values outside the years 1..9999.
bool DecodeDateTime(TDateTime value, QDate *date, QTime *time);

// Local QDateTime from a day count (invalid when the value is out of range).
QDateTime DateTimeToQDateTime(TDateTime value);
// Day count from a QDateTime, taken in local time; invalid gives 0.
TDateTime QDateTimeToDateTime(const QDateTime &dateTime);

TDateTime Now();   // the current local date and time
TDateTime Today(); // today at midnight

// Whole day part (midnight of the value's day) and time-of-day part.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Calendar arithmetic on the wall clock, carrying into the next hour, day,
// month and year and keeping the smaller units. Months that lack the day
// end on their last day (31 January + 1 month = 28 or 29 February).
TDateTime IncMilliSecond(TDateTime value, qint64 count = 1);
TDateTime IncSecond(TDateTime value, qint64 count = 1);
TDateTime IncMinute(TDateTime value, qint64 count = 1);
TDateTime IncHour(TDateTime value, qint64 count = 1);
TDateTime IncDay(TDateTime value, int count = 1);
TDateTime IncMonth(TDateTime value, int count = 1);
TDateTime IncYear(TDateTime value, int count = 1);

// The locale's short date format with the year always written in four digits.
QString ShortDateFormat(const QLocale &locale = QLocale());
// The locale's long time format without the time zone (seconds precision).
QString LongTimeFormat(const QLocale &locale = QLocale());

// Short date, a space and the long time; only the date at exactly midnight
// (milliseconds are not shown and do not count). Empty for an invalid value.
QString DateTimeToStr(TDateTime value, const QLocale &locale = QLocale());
// Short date only.
QString DateToStr(TDateTime value, const QLocale &locale = QLocale());
// Reads the text DateTimeToStr writes (also a date alone, a time without
// seconds, the unwidened two-digit year and any kind of space between the
// parts). Text that does not parse gives defaultValue.
TDateTime StrToDateTimeDef(const QString &text, TDateTime defaultValue = 0, const QLocale &locale = QLocale());
bool TryStrToDateTime(const QString &text, TDateTime *value, const QLocale &locale = QLocale());

// The locale's short time format without the time zone: what captions show
// next to a date ("14:05" in Germany, "2:05 PM" in the United States).
QString ShortTimeFormat(const QLocale &locale = QLocale());
// The time of day in that format; empty for an invalid value.
QString TimeToShortStr(TDateTime value, const QLocale &locale = QLocale());
// Reads a time written in ShortTimeFormat of the locale, or in the 24-hour
// "H:mm" form older copies showed; false otherwise.
bool TryShortStrToTime(const QString &text, QTime *time, const QLocale &locale = QLocale());

// Reads a date-time text this program may have written under any locale:
// first as TryStrToDateTime does under the given locale, then under the
// system's locale, the C locale, American English and at last every other
// form Qt's locales give. A text that fits several locales (3/4/2025) reads
// as the first that takes it, so the exact form below is what settles it.
bool TryStrToDateTimeAnyLocale(const QString &text, TDateTime *value, const QLocale &locale = QLocale());

// The exact, locale-free form of a date-time: ISO 8601 local wall-clock time
// to the millisecond without a zone ("2025-03-15T14:30:00.000"). Empty for a
// value outside the years 1..9999.
QString DateTimeToExactStr(TDateTime value);
// Reads that form back exactly (also without the milliseconds); false for
// anything else.
bool TryExactStrToDateTime(const QString &text, TDateTime *value);

// Fixed-pattern formatting with the classic specifiers, independent of the
// locale: d dd (day), m mm (month, or minutes right after an hour
// specifier), yy yyyy, h hh H HH (24-hour), n nn (minutes), s ss, z zzz;
// text in single or double quotes is copied as it is, as is any other
// character. Used with "ddmmyyhhnnss" (sticker IDs) and "HH:mm".
QString FormatDateTime(const QString &format, TDateTime value);

// DOS date-time: date in the high 16 bits (year-1980, month, day), time in
// the low 16 bits (hour, minute, seconds/2), local time. An odd second
// becomes the even second before it; milliseconds are dropped. Years outside
// 1980..2107 give 0.
quint32 DateTimeToFileDate(TDateTime value);
// 0 when a field is out of range (month 0, day 31 of April, second 60...).
TDateTime FileDateToDateTime(quint32 fileDate);
bool TryFileDateToDateTime(quint32 fileDate, TDateTime *value);

// Day number (1 January of year 1 is day 1) and milliseconds of the day,
// from the whole milliseconds since 30 December 1899 rounded to nearest.
struct TTimeStamp
{
    qint32 Time = 0; // milliseconds since midnight
    qint32 Date = 0; // days since 1 January of year 1, plus one
};
inline constexpr qint32 DateDelta = 693594; // day number of 30 December 1899
TTimeStamp DateTimeToTimeStamp(TDateTime value);
// False for a time outside 0..86399999 or a day number below 1.
bool TryTimeStampToDateTime(const TTimeStamp &stamp, TDateTime *value);
