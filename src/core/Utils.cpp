/*
 * Hands files, web addresses and mail to the desktop, and converts hexadecimal text, byte counts
 * and font styles. ShellOpen and OpenMailTo only launch; the URL each passes on is built by a
 * function in pv that opens nothing itself, so the choice of URL can be examined alone. The
 * font-style functions meet in TFontStyles: a stored code or a QFont is turned into that set
 * first, then the set into the other form. No state is kept between calls.
 */
#include "core/Utils.h"

#include <QDesktopServices>
#include <QTextDocument>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <cstdio>

namespace {

// At most ten significant digits, as the display format allows.
double RoundToTenDigits(double value)
{
    // snprintf and strtod follow the same C locale, so the decimal sign written is the one read
    // back: 2.0/3 passes through "0.6666666667".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return std::strtod(buffer, nullptr);
}

} // namespace

namespace pv {

// Path and query are set separately so that neither spills into the other: the subject "A&B"
// becomes "subject=A%26B", still one field. The escaped subject is pure ASCII, so fromLatin1 loses
// nothing.
QUrl MailToUrl(const QString &address, const QString &subject)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // As a path, a '?' or '#' in the address is escaped instead of starting
    // a query of its own.
    url.setPath(address, QUrl::DecodedMode);
    // Everything but the unreserved characters is escaped, so spaces, '&',
    // '+' and '#' in the subject reach the mail program as written.
    url.setQuery(QStringLiteral("subject=")
                     + QString::fromLatin1(QUrl::toPercentEncoding(subject)),
                 QUrl::StrictMode);
    return url;
}

// Something that exists on disk wins over a web address of the same spelling. Its path is made
// absolute because a file URL has no current directory to start from. An empty target gives an
// invalid URL, which ShellOpen drops.
QUrl ShellOpenUrl(const QString &target)
{
    if (!target.isEmpty() && QFileInfo::exists(target))
        return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    return QUrl::fromUserInput(target);
}

QString PlainToolTip(const QString &text)
{
    // The paragraph keeps the line breaks and runs of blanks.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text) : text;
}

} // namespace pv

void ShellOpen(const QString &target)
{
    const QUrl url = pv::ShellOpenUrl(target);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void OpenMailTo(const QString &address, const QString &subject)
{
    QDesktopServices::openUrl(pv::MailToUrl(address, subject));
}

int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

QString BytesToHex(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex().toUpper());
}

QByteArray HexToBytes(const QString &text)
{
    QByteArray result;
    qsizetype p = 0;
    // Comparing with size - 1 keeps a lone last digit from being started: "ABC" ends at p = 2 with
    // the single byte 0xAB. The test follows the body so that "A" still gives 0x0A.
    do {
        const QStringView pair = QStringView(text).mid(p, 2);
        if (pair.isEmpty())
            return {};
        int value = 0;
        for (QChar c : pair) {
            const int digit = HexDigitValue(c);
            if (digit < 0)
                return {};
            value = value * 16 + digit;
        }
        result.append(static_cast<char>(value));
        p += 2;
    } while (p < text.size() - 1);
    return result;
}

qint64 FileSizeOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return -1;
    // Folders count as found, with no size of their own.
    if (info.isDir())
        return 0;
    return info.size();
}

QString FormatFileSize(qint64 size, const QLocale &locale)
{
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = 1024 * kKilo;
    constexpr qint64 kGiga = 1024 * kMega;

    double value;
    int decimals = 1;
    QString suffix;
    // The comparisons are strict, so an exact unit stays in the smaller one: 1024 shows as "1,024
    // Bytes" and 1048576 as "1,024.0 KB".
    if (size > kGiga) {
        value = static_cast<double>(size) / static_cast<double>(kGiga);
        suffix = QStringLiteral(" GB");
    } else if (size > kMega) {
        value = static_cast<double>(size) / static_cast<double>(kMega);
        suffix = QStringLiteral(" MB");
    } else if (size > kKilo) {
        // Integer division drops the fraction here, unlike in the larger units: 1536 gives 1 and
        // shows as "1.0 KB".
        value = static_cast<double>(size / kKilo);
        suffix = QStringLiteral(" KB");
    } else {
        value = static_cast<double>(size);
        decimals = 0;
        suffix = QStringLiteral(" Bytes");
    }
    QLocale numbers = locale;
    numbers.setNumberOptions(numbers.numberOptions() & ~QLocale::OmitGroupSeparator);
    return numbers.toString(RoundToTenDigits(value), 'f', decimals) + suffix;
}

bool DeleteFolder(const QString &path)
{
    QString folder = path;
    // With a trailing slash the link test below would see the target instead of the link. The size
    // check keeps "/" itself intact.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QFileInfo folderInfo(folder);
    // A link in place of the folder would make us empty its target.
    if (folder.isEmpty() || folderInfo.isSymLink() || !folderInfo.isDir())
        return false;

    QDir dir(folder);
    // Hidden and System bring in entries a plain listing omits, dangling links among them; one
    // left behind would make rmdir fail.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // Real sub-folders stay (and make the removal below fail); a link is
        // removed itself, never what it points to.
        if (entry.isDir() && !entry.isSymLink())
            continue;
        if (!QFile::remove(entry.filePath()))
            return false;
    }
    // rmdir removes only an empty folder. When it fails because of a sub-folder, the files deleted
    // above are already gone.
    return QDir().rmdir(folder);
}

TFontStyles StyleFromIndex(int code)
{
    switch (code) {
    case 1:
        return TFontStyle::fsItalic;
    case 2:
        return TFontStyle::fsBold;
    case 3:
        return TFontStyle::fsBold | TFontStyle::fsItalic;
    default:
        return {};
    }
}

int IndexFromStyle(TFontStyles style)
{
    if (style == TFontStyles())
        return 0;
    if (style == TFontStyles(TFontStyle::fsItalic))
        return 1;
    if (style == TFontStyles(TFontStyle::fsBold))
        return 2;
    if (style == (TFontStyle::fsBold | TFontStyle::fsItalic))
        return 3;
    return 0;
}

TFontStyles FontStyles(const QFont &font)
{
    TFontStyles style;
    style.setFlag(TFontStyle::fsBold, font.bold());
    style.setFlag(TFontStyle::fsItalic, font.italic());
    style.setFlag(TFontStyle::fsUnderline, font.underline());
    style.setFlag(TFontStyle::fsStrikeOut, font.strikeOut());
    return style;
}

// All four attributes are written, so a style absent from the set is switched off. Bold knows two
// weights only: a demi-bold font reads as bold in FontStyles and comes back from here as full
// Bold.
void SetFontStyles(QFont &font, TFontStyles style)
{
    font.setBold(style.testFlag(TFontStyle::fsBold));
    font.setItalic(style.testFlag(TFontStyle::fsItalic));
    font.setUnderline(style.testFlag(TFontStyle::fsUnderline));
    font.setStrikeOut(style.testFlag(TFontStyle::fsStrikeOut));
}

int IndexFromStyle(const QFont &font)
{
    return IndexFromStyle(FontStyles(font));
}
