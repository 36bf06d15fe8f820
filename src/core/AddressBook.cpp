/*
 * Converts the address book between records, text lines and a packed file, and matches incoming
 * senders against it. Reading unpacks the bytes, splits them into lines and parses each one;
 * writing runs the same path backwards. Failures come back as a result value with an optional
 * error text.
 */
#include "core/AddressBook.h"

#include "core/PackedStream.h"
#include "core/Wire.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pv {

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Fields are joined unchecked, so they must already satisfy IsBookFieldText: a Note of "a|b" would
// read back as Note "a" and push "b" into the Blocked position.
QString BookLine(const TBookRecord &e)
{
    const QChar bar = QLatin1Char('|');
    return e.Name + bar + e.Host + bar + e.Note + bar + flag(e.Blocked) + bar + flag(e.PlaySound) + bar + e.WavFile
           + bar + flag(e.Balloon);
}

TBookRecord ParseBookLine(const QString &line)
{
    QString fields[7];
    QString rest = line;
    for (int i = 0; i < 6; ++i) {
        const qsizetype bar = rest.indexOf(QLatin1Char('|'));
        // "Ann|pc1" stops here on the second pass: Name is "Ann", Host stays empty and "pc1" lands
        // in the seventh field, where it reads as Balloon off.
        if (bar < 0)
            break;
        fields[i] = rest.left(bar);
        rest = rest.mid(bar + 1);
    }
    // Further bars stay in this last field, so "1|x" is not "1" and leaves Balloon off.
    fields[6] = rest;
    const QLatin1String one("1");
    TBookRecord e;
    e.Name = fields[0];
    e.Host = fields[1];
    e.Note = fields[2];
    e.Blocked = fields[3] == one;
    e.PlaySound = fields[4] == one;
    e.WavFile = fields[5];
    e.Balloon = fields[6] == one;
    return e;
}

QByteArray AddressBookText(const TAddressBook &book)
{
    QByteArray text;
    for (const TBookRecord &entry : book)
        text += BookLine(entry).toUtf8() + "\r\n";
    return text;
}

TAddressBook ParseAddressBook(const QByteArray &text)
{
    TAddressBook book;
    const QString all = QString::fromUtf8(text);
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < all.size()) {
        const QChar c = all[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            book.append(ParseBookLine(all.mid(start, i - start)));
            // CR LF counts as one break; otherwise each such line would add an empty entry after
            // it.
            if (c == QLatin1Char('\r') && i + 1 < all.size() && all[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Keeps a last line that has no line end; text that does end in one adds no extra entry.
    if (start < all.size())
        book.append(ParseBookLine(all.mid(start)));
    return book;
}

bool IsBookFieldText(const QString &text)
{
    return !text.contains(QLatin1Char('|')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

BookFile ReadAddressBook(const QString &path, TAddressBook &book, QString *error)
{
    // Returns before the clear, so the caller's book keeps its contents when there is no file.
    if (!QFileInfo::exists(path))
        return BookFile::Missing;
    book.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return BookFile::Damaged;
    }
    // The read is capped, so an oversized file cannot fill memory; the unpacked size has its own
    // limit below.
    const QByteArray packed = file.read(MaxAddressBookBytes + 64 * 1024);
    QByteArray text;
    StreamError streamError = StreamError::None;
    if (!UnpackBytes(packed, text, MaxAddressBookBytes, &streamError)) {
        if (error)
            *error = StreamErrorText(streamError);
        return BookFile::Damaged;
    }
    book = ParseAddressBook(text);
    return BookFile::Loaded;
}

bool WriteAddressBook(const QString &path, const TAddressBook &book, QString *error)
{
    if (book.isEmpty()) {
        // A file that is already absent counts as success.
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = QStringLiteral("The file %1 cannot be removed.").arg(path);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the previous book intact.
    QSaveFile file(path);
    const QByteArray packed = PackBytes(AddressBookText(book));
    if (!file.open(QIODevice::WriteOnly) || file.write(packed) != packed.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

IncomingVerdict DecideIncoming(const TAddressBook &book, const QString &computerName, const QString &address,
                               const QString &userName)
{
    for (int i = 0; i < book.size(); ++i) {
        const TBookRecord &e = book[i];
        // Only the entry's side is upper-cased here, so a caller passing "Ann" instead of "ANN"
        // would never match by name. The first match decides: a later blocking entry has no effect
        // once an earlier one fits.
        if (net::AsciiUpper(e.Host) == computerName || e.Host == address || net::AsciiUpper(e.Name) == userName)
            return IncomingVerdict{!e.Blocked, i};
    }
    // An unknown sender is accepted, with no entry to take sound or balloon settings from.
    return IncomingVerdict{};
}

} // namespace pv
