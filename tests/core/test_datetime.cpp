/*
 * Checks the conversion of date-times, held as a double that counts days from 30 December 1899
 * with the time of day as the fraction, to and from calendar parts, QDateTime, locale text, a
 * fixed exact text, DOS file dates and millisecond time stamps. Cases are built with dt, which
 * encodes, and mostly compared through iso, which decodes again to the millisecond, so tiny
 * rounding differences in the double do not count. Texts with a fixed expectation are made under a
 * named locale, not the machine's own. Several failing conversions must also leave their output
 * variable as it was.
 */
#include "core/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return EncodeDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Values that DecodeDateTime refuses become the word "invalid", so they can be compared as text
// like the others.
QString iso(TDateTime v)
{
    QDate d;
    QTime t;
    if (!DecodeDateTime(v, &d, &t))
        return QStringLiteral("invalid");
    return d.toString(Qt::ISODate) + u'T' + t.toString(QStringLiteral("HH:mm:ss.zzz"));
}

TEST(DateTime, DayCountsMatchTheCalendar)
{
    // The whole part counts days and the rest is the time: 36526.25 is day 36526 at a quarter of
    // 24 hours, 06:00. Below zero the sign belongs to the day alone, so -1.25 is one day back and
    // then 06:00 forward, not 18:00 two days back.
    const struct
    {
        QDate date;
        QTime time;
        double value;
    } cases[] = {
        {QDate(1899, 12, 30), QTime(0, 0), 0.0},
        {QDate(1899, 12, 31), QTime(0, 0), 1.0},
        {QDate(1900, 1, 1), QTime(0, 0), 2.0},
        {QDate(2000, 1, 1), QTime(12, 0), 36526.5},
        {QDate(2000, 1, 1), QTime(6, 0), 36526.25},
        {QDate(1899, 12, 29), QTime(6, 0), -1.25}, // before the base day the fraction still adds time
        {QDate(1899, 12, 30), QTime(18, 0), 0.75},
        {QDate(1, 1, 1), QTime(0, 0), -693593.0},
        {QDate(9999, 12, 31), QTime(0, 0), 2958465.0},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.date, c.time), c.value) << c.date.toString(Qt::ISODate).toStdString();
        QDate d;
        QTime t;
        // ASSERT, because after a failed decode the date and time hold nothing worth comparing.
        ASSERT_TRUE(DecodeDateTime(c.value, &d, &t));
        EXPECT_EQ(d, c.date);
        EXPECT_EQ(t, c.time);
    }
    // A null date gives the same number as the base day, so 0 alone cannot tell the two apart.
    EXPECT_EQ(EncodeDateTime(QDate()), 0.0);
}

TEST(DateTime, DecodeRoundsToTheMillisecondAndRejectsOutOfRange)
{
    EXPECT_EQ(iso(dt(2024, 3, 5, 13, 5, 9, 999)), "2024-03-05T13:05:09.999");
    // This is less than a microsecond short of midnight. Rounding to the millisecond has to carry
    // into the date, or the time would become an impossible 24:00.
    EXPECT_EQ(iso(dt(2024, 3, 5) + 0.99999999999), "2024-03-06T00:00:00.000");
    EXPECT_EQ(iso(std::nan("")), "invalid");
    EXPECT_EQ(iso(std::numeric_limits<double>::infinity()), "invalid");
    EXPECT_EQ(iso(1e300), "invalid");
    // One day before 1 January 0001, which is -693593; the next line is one day after 31 December
    // 9999, which is 2958465.
    EXPECT_EQ(iso(-693594.0), "invalid");
    EXPECT_EQ(iso(2958466.0), "invalid");
    EXPECT_FALSE(DateTimeToQDateTime(1e300).isValid());
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0.0);
}

TEST(DateTime, QDateTimeRoundTripInLocalTime)
{
    const QDateTime local(QDate(2023, 12, 31), QTime(23, 30, 15, 250), Qt::LocalTime);
    const TDateTime v = QDateTimeToDateTime(local);
    EXPECT_EQ(iso(v), "2023-12-31T23:30:15.250");
    EXPECT_EQ(DateTimeToQDateTime(v), local);
    // Another zone's moment becomes local wall-clock time.
    const QDateTime utc = local.toUTC();
    EXPECT_EQ(QDateTimeToDateTime(utc), v);
    const TDateTime now = Now();
    // The clock is read twice, so the two values may lie apart; one second is allowed.
    EXPECT_LE(std::fabs(now - QDateTimeToDateTime(QDateTime::currentDateTime())), 1.0 / 86400.0);
    EXPECT_EQ(DateOf(now), Today());
    // Splitting the number and adding it up again can lose the last bits. The tolerance of 1e-9
    // days is about 0.09 milliseconds.
    EXPECT_NEAR(DateOf(now) + TimeOf(now), now, 1e-9);
}

TEST(DateTime, ArithmeticCarriesAcrossBoundaries)
{
    // A missing second argument means one step. Months and years shorten the day where needed: 31
    // January plus a month is 29 February in 2024 and 28 February in 2023. Across the base day
    // plain addition fails: 29 December 23:59:59 is -1.9999884, and adding two seconds to that
    // number gives -1.9999653, which reads as 23:59:57 of the same day.
    const struct
    {
        TDateTime result;
        const char *expected;
    } cases[] = {
        {IncHour(dt(2023, 12, 31, 23, 30)), "2024-01-01T00:30:00.000"},
        {IncMinute(dt(2023, 12, 31, 23, 58, 7, 123), 5), "2024-01-01T00:03:07.123"},
        {IncMinute(dt(2024, 2, 28, 23, 55), 10), "2024-02-29T00:05:00.000"},
        {IncMinute(dt(2023, 2, 28, 23, 55), 10), "2023-03-01T00:05:00.000"},
        {IncHour(dt(2024, 1, 1, 0, 30), -1), "2023-12-31T23:30:00.000"},
        {IncSecond(dt(1899, 12, 29, 23, 59, 59), 2), "1899-12-30T00:00:01.000"},
        {IncMilliSecond(dt(1899, 12, 30), -1), "1899-12-29T23:59:59.999"},
        {IncDay(dt(2023, 12, 31, 8)), "2024-01-01T08:00:00.000"},
        {IncDay(dt(2024, 3, 1), -1), "2024-02-29T00:00:00.000"},
        {IncMonth(dt(2024, 1, 31, 10)), "2024-02-29T10:00:00.000"},
        {IncMonth(dt(2023, 1, 31)), "2023-02-28T00:00:00.000"},
        {IncMonth(dt(2023, 12, 15), 1), "2024-01-15T00:00:00.000"},
        {IncMonth(dt(2024, 1, 15), -13), "2022-12-15T00:00:00.000"},
        {IncYear(dt(2024, 2, 29)), "2025-02-28T00:00:00.000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(iso(c.result), c.expected);
}

struct LocaleText
{
    const char *locale;
    const char *withTime;
    // Expected for midnight, where the time is left out, and also from DateToStr, which never
    // shows a time.
    const char *midnight;
};

class DateTimeText : public ::testing::TestWithParam<LocaleText>
{
};

TEST_P(DateTimeText, WritesShortDateAndLongTime)
{
    const QLocale locale(QString::fromLatin1(GetParam().locale));
    // The 700 milliseconds are dropped and not rounded, so the seconds stay at 09.
    EXPECT_EQ(DateTimeToStr(dt(2024, 3, 5, 13, 5, 9, 700), locale), QString::fromUtf8(GetParam().withTime));
    EXPECT_EQ(DateTimeToStr(dt(2024, 3, 5), locale), QString::fromUtf8(GetParam().midnight));
    EXPECT_EQ(DateToStr(dt(2024, 3, 5, 13, 5, 9), locale), QString::fromUtf8(GetParam().midnight));
}

INSTANTIATE_TEST_SUITE_P(Locales, DateTimeText,
                         ::testing::Values(LocaleText{"en_US", "3/5/2024 1:05:09 PM", "3/5/2024"},
                                           LocaleText{"de_DE", "05.03.2024 13:05:09", "05.03.2024"},
                                           LocaleText{"en_GB", "05/03/2024 13:05:09", "05/03/2024"},
                                           LocaleText{"sv_SE", "2024-03-05 13:05:09", "2024-03-05"},
                                           LocaleText{"fr_CA", "2024-03-05 13 h 05 min 09 s", "2024-03-05"}));

TEST(DateTime, TimeIsLeftOutOnlyAtExactMidnight)
{
    const QLocale de(QStringLiteral("de_DE"));
    // A single second past midnight brings back the full time. The date alone is therefore no
    // loss: read again, it means midnight.
    EXPECT_EQ(DateTimeToStr(dt(2024, 3, 5, 0, 0, 1), de), "05.03.2024 00:00:01");
    EXPECT_EQ(DateTimeToStr(dt(2024, 3, 5, 0, 0, 0, 400), de), "05.03.2024"); // below a second is not shown
    EXPECT_EQ(DateTimeToStr(0, de), "30.12.1899");
    EXPECT_EQ(DateTimeToStr(std::nan(""), de), "");
    EXPECT_EQ(ShortDateFormat(QLocale(QStringLiteral("en_US"))), "M/d/yyyy");
    EXPECT_EQ(LongTimeFormat(QLocale(QStringLiteral("en_US"))), "h:mm:ss AP");
    EXPECT_EQ(LongTimeFormat(QLocale(QStringLiteral("de_DE"))), "HH:mm:ss");
}

// Locales with other digits, other orders, words in the formats, two-digit
// years and the time zone in odd places.
const char *const RoundTripLocales[] = {
    "en_US", "de_DE", "en_GB", "fr_FR", "hu_HU", "bg_BG", "ar_EG", "fa_IR", "zh_CN", "ja_JP", "ko_KR",
    "hi_IN", "fr_CA", "nl_NL", "sv_SE", "fi_FI", "he_IL", "th_TH", "my_MM", "sq_AL", "lt_LT", "ru_RU",
    "tr_TR", "pl_PL", "es_MX", "pt_BR", "de_CH", "sr_RS", "bn_BD", "ne_NP", "am_ET", "C",
};

TEST(DateTime, TextRoundTripsUnderManyLocales)
{
    // Years such as 1850, 1899 and 2107 survive only if the text has all four digits. The times
    // lie around noon and midnight, where forms with AM and PM are easily mixed up.
    const TDateTime values[] = {
        dt(2024, 3, 5, 13, 5, 9),  dt(2024, 3, 5),          dt(2024, 12, 31, 23, 59, 59), dt(2000, 1, 1, 0, 0, 1),
        dt(1999, 12, 31, 12, 0),   dt(2024, 2, 29, 0, 30),  dt(2049, 7, 4, 11, 59, 59),   dt(2050, 7, 4, 12, 0, 1),
        dt(1980, 1, 1, 1, 2, 3),   dt(2107, 6, 15, 18, 45), dt(1899, 12, 30),             dt(1850, 5, 6, 7, 8, 9),
    };
    for (const char *name : RoundTripLocales) {
        const QLocale locale(QString::fromLatin1(name));
        for (TDateTime v : values) {
            const QString text = DateTimeToStr(v, locale);
            // Starts at a value that is not among the cases, so a reader that reports success
            // without setting it is noticed.
            TDateTime back = -1;
            EXPECT_TRUE(TryStrToDateTime(text, &back, locale)) << name << ": " << text.toStdString();
            EXPECT_EQ(iso(back), iso(v)) << name << ": " << text.toStdString();
        }
    }
}

TEST(DateTime, ReadingIsLenientWhereTheLocaleAllows)
{
    const QLocale us(QStringLiteral("en_US"));
    const QLocale de(QStringLiteral("de_DE"));
    // Leading zeros, extra blanks, missing seconds and small letters in PM are all accepted. 12 AM
    // is hour 0 and 12 PM is hour 12. The locales are held by reference, so us and de must outlive
    // the table.
    const struct
    {
        const QLocale &locale;
        const char *text;
        const char *expected;
    } cases[] = {
        {us, "03/05/2024 01:05:09 PM", "2024-03-05T13:05:09.000"},
        {us, "3/5/2024 1:05 pm", "2024-03-05T13:05:00.000"},
        {us, "  3/5/2024   1:05:09 PM  ", "2024-03-05T13:05:09.000"},
        {us, "3/5/2024 1:05:09\xe2\x80\xafPM", "2024-03-05T13:05:09.000"}, // narrow no-break space
        {us, "3/5/2024 12:00:00 AM", "2024-03-05T00:00:00.000"},
        {us, "3/5/2024 12:00:00 PM", "2024-03-05T12:00:00.000"},
        {de, "5.3.2024 7:05:09", "2024-03-05T07:05:09.000"},
        {de, "05.03.2024 13:05", "2024-03-05T13:05:00.000"},
    };
    for (const auto &c : cases) {
        TDateTime v = 0;
        EXPECT_TRUE(TryStrToDateTime(QString::fromUtf8(c.text), &v, c.locale)) << c.text;
        EXPECT_EQ(iso(v), c.expected) << c.text;
    }
    // The locale's own two-digit year falls in the hundred years around today.
    const int thisYear = QDate::currentDate().year();
    for (const char *text : {"05.03.24", "05.03.24 10:00:00", "05.03.99"}) {
        QDate d;
        QTime t;
        // The default of 0 decodes to 1899, outside the window, so a text that cannot be read
        // fails the checks below instead of passing unseen.
        ASSERT_TRUE(DecodeDateTime(StrToDateTimeDef(QString::fromLatin1(text), 0, de), &d, &t)) << text;
        EXPECT_GE(d.year(), thisYear - 50) << text;
        EXPECT_LT(d.year(), thisYear + 50) << text;
        EXPECT_EQ(d.year() % 100, QByteArray(text).mid(6, 2).toInt()) << text;
    }
}

TEST(DateTime, UnparsableTextGivesTheDefault)
{
    const QLocale us(QStringLiteral("en_US"));
    const QLocale de(QStringLiteral("de_DE"));
    // A text has to fit as a whole: trailing words, an impossible day or hour, or the order of
    // another locale all refuse it. The last row needs its length of 20, because without it the
    // string would end at the zero character and leave a valid date.
    const struct
    {
        const QLocale &locale;
        QString text;
    } cases[] = {
        {us, QString()},
        {us, QStringLiteral("   ")},
        {us, QStringLiteral("garbage")},
        {us, QStringLiteral("31.12.2023 23:30:00")}, // a German store read under en_US
        {de, QStringLiteral("12/31/2023 11:30:00 PM")},
        {us, QStringLiteral("2/30/2024")},
        {us, QStringLiteral("3/5/2024 25:00:00")},
        {us, QStringLiteral("3/5/2024 1:05:09 PM extra")},
        {us, QStringLiteral("3/5/2024x")},
        {us, QString(5000, u'1')},
        {us, QString(5000, u' ') + QStringLiteral("3/5/2024") + QString(3000, u' ') + QStringLiteral("x")},
        {us, QString::fromUtf8("3/5/2024\0 1:05:09 PM", 20)},
    };
    for (const auto &c : cases) {
        // The text is cut in the message only, since some cases are thousands of characters long.
        EXPECT_EQ(StrToDateTimeDef(c.text, 0, c.locale), 0.0) << c.text.left(40).toStdString();
        // A second default shows that the caller's value is returned, not a fixed 0.
        EXPECT_EQ(StrToDateTimeDef(c.text, 42.5, c.locale), 42.5);
    }
}

TEST(DateTime, FormatDateTimePatterns)
{
    const TDateTime v = dt(2024, 3, 5, 13, 7, 9, 45);
    // mm means minutes right after hours and months elsewhere, so "HH:mm" gives 13:07 but
    // "yyyy-mm-dd" gives month 03; nn is always minutes. Quoted text is copied as it stands. Parts
    // are cut and not rounded, so 23:59:59.999 stays 23:59.
    const struct
    {
        const char *format;
        TDateTime value;
        const char *expected;
    } cases[] = {
        {"ddmmyyhhnnss", v, "050324130709"},
        {"ddmmyyhhnnss", dt(2009, 11, 30, 0, 0, 0), "301109000000"},
        {"ddmmyyhhnnss", dt(1999, 1, 2, 3, 4, 5), "020199030405"},
        {"HH:mm", v, "13:07"},
        {"hh:mm", dt(2024, 3, 5, 0, 5), "00:05"},
        {"HH:mm", dt(2024, 3, 5, 23, 59, 59, 999), "23:59"},
        {"yyyy-mm-dd", v, "2024-03-05"},
        {"d/m/yy h:n:s.zzz", v, "5/3/24 13:7:9.045"},
        {"'mm' \"dd\" mm", v, "mm dd 03"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromLatin1(c.format), c.value), c.expected) << c.format;
    EXPECT_EQ(FormatDateTime(QStringLiteral("HH:mm"), std::nan("")), "");
}

TEST(DateTime, DosDateTimesKeepEvenSeconds)
{
    // The bits hold, from the top, the year since 1980, month, day, hour, minute and half the
    // seconds. 2024 is stored as 44 and 9 seconds as 4, which reads back as 8. Seven bits for the
    // year end at 1980 + 127 = 2107; dates outside give 0, and nullptr marks that there is nothing
    // to read back.
    const struct
    {
        TDateTime value;
        quint32 fileDate;
        const char *readBack;
    } cases[] = {
        {dt(1980, 1, 1), 0x00210000, "1980-01-01T00:00:00.000"},
        {dt(2024, 3, 5, 13, 5, 8), (44u << 25 | 3u << 21 | 5u << 16 | 13u << 11 | 5u << 5 | 4u), "2024-03-05T13:05:08.000"},
        // An odd second becomes the second before; milliseconds are dropped.
        {dt(2024, 3, 5, 13, 5, 9), (44u << 25 | 3u << 21 | 5u << 16 | 13u << 11 | 5u << 5 | 4u), "2024-03-05T13:05:08.000"},
        {dt(2024, 3, 5, 13, 5, 9, 999), (44u << 25 | 3u << 21 | 5u << 16 | 13u << 11 | 5u << 5 | 4u), "2024-03-05T13:05:08.000"},
        {dt(2107, 12, 31, 23, 59, 59), 0xFF9FBF7D, "2107-12-31T23:59:58.000"},
        {dt(1979, 12, 31, 23, 59, 59), 0, nullptr},
        {dt(2108, 1, 1), 0, nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DateTimeToFileDate(c.value), c.fileDate) << iso(c.value).toStdString();
        if (c.readBack) {
            EXPECT_EQ(iso(FileDateToDateTime(c.fileDate)), c.readBack);
        }
    }

    // Each number has at least one part outside its range. Zero is among them, so the 0 that
    // DateTimeToFileDate returns for dates it cannot hold never reads as a real date.
    const quint32 invalid[] = {
        0,                                           // month 0, day 0
        (44u << 25 | 13u << 21 | 5u << 16),          // month 13
        (44u << 25 | 2u << 21 | 30u << 16),          // 30 February
        (44u << 25 | 4u << 21 | 31u << 16),          // 31 April
        (44u << 25 | 3u << 21 | 5u << 16 | 24u << 11), // hour 24
        (44u << 25 | 3u << 21 | 5u << 16 | 60u << 5),  // minute 60
        (44u << 25 | 3u << 21 | 5u << 16 | 30u),       // second 60
    };
    for (quint32 f : invalid) {
        TDateTime v = 7;
        EXPECT_FALSE(TryFileDateToDateTime(f, &v)) << std::hex << f;
        // The Try form leaves the variable alone on failure, while the plain form in the next line
        // gives 0.0.
        EXPECT_EQ(v, 7);
        EXPECT_EQ(FileDateToDateTime(f), 0.0);
    }
}

TEST(DateTime, TimeStampsForTheWire)
{
    // Date counts from 1 for 1 January 0001 and Time is milliseconds since midnight, so
    // 13:05:09.045 is 47109045. The value for that first day is -693593, which makes DateDelta
    // 693594. Time is not negative before the base day either: -1.25 gives the day before and six
    // hours.
    const struct
    {
        TDateTime value;
        qint32 date;
        qint32 time;
    } cases[] = {
        {0.0, DateDelta, 0},
        {dt(2024, 3, 5, 13, 5, 9, 45), DateDelta + 45356, (13 * 3600 + 5 * 60 + 9) * 1000 + 45},
        {dt(1, 1, 1), 1, 0},
        {-1.25, DateDelta - 1, 6 * 3600000},
    };
    for (const auto &c : cases) {
        const TTimeStamp s = DateTimeToTimeStamp(c.value);
        EXPECT_EQ(s.Date, c.date);
        EXPECT_EQ(s.Time, c.time);
        TDateTime back = 0;
        ASSERT_TRUE(TryTimeStampToDateTime(s, &back));
        EXPECT_EQ(iso(back), iso(c.value));
    }
    TDateTime v = 3;
    // Time comes first in the braces, then Date. A day has the milliseconds 0 to 86399999, so -1
    // and 86400000 are refused, as is day 0.
    EXPECT_FALSE(TryTimeStampToDateTime({-1, DateDelta}, &v));
    EXPECT_FALSE(TryTimeStampToDateTime({86400000, DateDelta}, &v));
    EXPECT_FALSE(TryTimeStampToDateTime({0, 0}, &v));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(TryTimeStampToDateTime({86399999, 1}, &v));
}

} // namespace

TEST(DateTime, ExactFormIsLocaleFreeAndExact)
{
    // The year always has four digits and the time three decimals, so the same moment gives the
    // same text on every machine.
    const struct
    {
        TDateTime value;
        const char *text;
    } cases[] = {
        {dt(2025, 3, 4, 14, 30, 15, 250), "2025-03-04T14:30:15.250"},
        {0, "1899-12-30T00:00:00.000"},
        {dt(1, 1, 1), "0001-01-01T00:00:00.000"},
        {dt(9999, 12, 31, 23, 59, 59, 999), "9999-12-31T23:59:59.999"},
        {dt(1899, 12, 29, 6), "1899-12-29T06:00:00.000"}, // before the base day
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DateTimeToExactStr(c.value), QString::fromLatin1(c.text));
        TDateTime back = -1;
        ASSERT_TRUE(TryExactStrToDateTime(QString::fromLatin1(c.text), &back)) << c.text;
        EXPECT_EQ(iso(back), iso(c.value)) << c.text;
    }
    // A billion days lie far beyond the year 9999; the answer is an empty text.
    EXPECT_EQ(DateTimeToExactStr(1e9), QString());
    // The reader is strict: the T, a four-digit year of at least 1 and three decimals, if there
    // are any, are required, and the day must exist, which 29 February 2025 does not.
    for (const char *bad : {"", "2025-02-29T10:00:00.000", "2025-03-04 14:30:00", "2025-03-04T24:00:00",
                            "25-03-04T14:30:00", "2025-03-04T14:30:00.5", "0000-01-01T00:00:00"}) {
        TDateTime v = 42;
        EXPECT_FALSE(TryExactStrToDateTime(QString::fromLatin1(bad), &v)) << bad;
        EXPECT_EQ(v, 42) << bad;
    }
}

TEST(DateTime, TextOfAnyLocaleReadsBack)
{
    // Whatever locale wrote it, a date-time comes back under another one.
    const TDateTime t = dt(2025, 3, 15, 14, 30, 5);
    const QLocale readers[] = {QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()};
    for (const char *writer : {"en_US", "de_DE", "ja_JP", "fr_FR", "ar_EG", "fa_IR", "ko_KR", "hi_IN"}) {
        // The name of the writing locale is not passed on; the reader gets only the text and its
        // own locale.
        const QString text = DateTimeToStr(t, QLocale(QString::fromLatin1(writer)));
        for (const QLocale &reader : readers) {
            TDateTime back = 0;
            EXPECT_TRUE(TryStrToDateTimeAnyLocale(text, &back, reader))
                << writer << " read under " << reader.name().toStdString() << ": " << text.toStdString();
            EXPECT_EQ(iso(back), iso(t)) << writer << " read under " << reader.name().toStdString();
        }
    }
    TDateTime v = 0;
    EXPECT_FALSE(TryStrToDateTimeAnyLocale(QStringLiteral("not a date"), &v));
    EXPECT_FALSE(TryStrToDateTimeAnyLocale(QString(), &v));
}

TEST(DateTime, ShortTimeFollowsTheLocale)
{
    // The 59 seconds are dropped and not rounded, so the minute stays 05.
    const TDateTime t = dt(2025, 3, 15, 20, 5, 59);
    EXPECT_EQ(TimeToShortStr(t, QLocale(QLocale::German, QLocale::Germany)), "20:05");
    EXPECT_EQ(TimeToShortStr(t, QLocale(QLocale::English, QLocale::UnitedStates)), "8:05 PM");
    EXPECT_EQ(TimeToShortStr(t, QLocale::c()), "20:05"); // its short form has seconds; captions do not
    QTime time;
    // ASSERT, since time has no useful value after a failed read.
    ASSERT_TRUE(TryShortStrToTime(QStringLiteral("8:05 PM"), &time, QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(time, QTime(20, 5));
    // The 24-hour form of older copies reads under every locale.
    ASSERT_TRUE(TryShortStrToTime(QStringLiteral("09:05"), &time, QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(time, QTime(9, 5));
    EXPECT_FALSE(TryShortStrToTime(QStringLiteral("25:00"), &time, QLocale(QLocale::German, QLocale::Germany)));
}
