/*
 * Keeps a list of network computers in a UTF-8 text file, one line per computer, and tells whether
 * such a cached list is still recent enough. Writing turns each computer into a line; reading
 * splits the text and takes each line apart again, so ComputerLine and ParseComputerLine must
 * agree on the format.
 */
#include "core/ComputerList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pv {

namespace {

// Blanks and control characters, as the list's note is trimmed of them.
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

QString trimBlanksAndControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrControl(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString ComputerLine(const TNetworkComputer &computer)
{
    return QStringLiteral("\\\\") + computer.Host + QStringLiteral(", ") + computer.Comment;
}

// The first comma divides name from note, so a note may contain commas: "\\PC1, Front, desk" gives
// PC1 and "Front, desk". The two leading characters are dropped unchecked. Without a comma the
// whole line is the note.
TComputerRow ParseComputerLine(const QString &line)
{
    TComputerRow row;
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma < 0) {
        row.Note = trimBlanksAndControls(line);
        return row;
    }
    if (comma > 2)
        row.ComputerName = line.mid(2, comma - 2);
    row.Note = trimBlanksAndControls(line.mid(comma + 1));
    return row;
}

QList<TComputerRow> ParseComputerList(const QByteArray &text)
{
    QList<TComputerRow> rows;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Also drops the empty piece that split leaves after the last line end.
        if (!line.isEmpty())
            rows.append(ParseComputerLine(line));
    }
    return rows;
}

std::optional<QList<TComputerRow>> ReadComputerList(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    // readAll can return partial data when it fails, so only the error state shows a complete
    // read.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return ParseComputerList(text);
}

bool WriteComputerList(const QString &path, const QList<TNetworkComputer> &computers, QString *error)
{
    // Refusing an empty list leaves an existing file as it was.
    if (computers.isEmpty()) {
        if (error)
            *error = QStringLiteral("No computer to write.");
        return false;
    }
    QByteArray text;
    for (const TNetworkComputer &computer : computers)
        text += ComputerLine(computer).toUtf8() + "\r\n";

    // The cache folder may have been cleaned out while the program ran.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The text goes to a temporary file that replaces the target only on commit, so a failed write
    // keeps the old list.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

bool CacheIsFresh(const QDateTime &lastWrite, const QDateTime &now)
{
    if (!lastWrite.isValid() || !now.isValid())
        return false;
    // Compares with the start of today, so a list written at 15:00 exactly CacheDays days ago
    // stays fresh until midnight.
    return lastWrite.addDays(CacheDays) >= now.date().startOfDay();
}

} // namespace pv
