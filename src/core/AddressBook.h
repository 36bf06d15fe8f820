#pragma once
// The address book: known people and computers with the rules for stickers
// that come from them, and its file abook.res.
//
// abook.res is a packed stream (PackedStream.h) of text lines, each ended by
// CR LF, one per entry in book order:
//     Name|Host|Note|B|P|WavFile|L
// with B, P and L "1" or "0" for Blocked, PlaySound and Balloon. There is no
// header and no escaping, so no field may hold "|" or a line break.
//
// An emptied book is stored by removing the file: a missing file reads as an
// empty book.
#include <QByteArray>
#include <QList>
#include <QString>

struct TBookRecord
{
    QString Name; // compared with the sender's user name
    QString Host; // compared with the sender's computer name and address
    QString Note;
    bool Blocked = false;
    bool PlaySound = false;
    QString WavFile;
    bool Balloon = false;

    bool operator==(const TBookRecord &) const = default;
};

using TAddressBook = QList<TBookRecord>;

namespace pv {

inline const QString AddressBookFileName = QStringLiteral("abook.res");
// Largest unpacked address book read (a book of many thousand entries is far smaller).
inline constexpr qint64 MaxAddressBookBytes = 16 * 1024 * 1024;

// One line without its line end, and back. Parsing: each of the first six
// fields is the text before the next "|"; when a "|" is missing, that field
// and the later ones but the seventh are empty and the seventh is what is
// left. Flags are set exactly by "1".
QString BookLine(const TBookRecord &entry);
TBookRecord ParseBookLine(const QString &line);

// The whole text (each line ended by CR LF) and back; lines are split at CR
// LF, CR or LF, and an empty line is an entry with every field empty.
QByteArray AddressBookText(const TAddressBook &book);
TAddressBook ParseAddressBook(const QByteArray &text);

// A text the file can hold in a field: no "|", no line break.
bool IsBookFieldText(const QString &text);

enum class BookFile {
    Missing, // no file: the book is empty
    Loaded,
    Damaged, // the file exists but cannot be read or unpacked
};
// Reads `path` into `book` (emptied first unless the file is missing);
// `error` says why a damaged file could not be read.
BookFile ReadAddressBook(const QString &path, TAddressBook &book, QString *error = nullptr);
// Writes the book, replacing the file in one step; an empty book removes it.
bool WriteAddressBook(const QString &path, const TAddressBook &book, QString *error = nullptr);

// The access decision: the first entry whose Host (upper-cased) is the
// computer name, whose Host is the address exactly, or whose Name
// (upper-cased) is the user name. Names arrive upper-cased.
struct IncomingVerdict
{
    bool Accept = true;
    int Entry = -1; // the matching entry, -1 for none
};
IncomingVerdict DecideIncoming(const TAddressBook &book, const QString &computerName, const QString &address,
                               const QString &userName);

} // namespace pv
