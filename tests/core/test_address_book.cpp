// The address book's file format and the access decision.
#include "core/AddressBook.h"
#include "core/PackedStream.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// Checks the book from single lines up to the packed file, and then the decision a book gives for
// an incoming sticker. Entries are built in memory, written or parsed, and compared as whole
// records, so a field that lands in the wrong place shows up; a failed comparison prints the
// records as book lines. File tests work in a temporary folder of their own, and the decision test
// needs no file at all.
inline void PrintTo(const TBookRecord &e, std::ostream *os)
{
    *os << pv::BookLine(e).toStdString();
}

namespace {

// The arguments do not follow the record's order: the note comes last here but third in the
// record, so that calls without a note can omit it.
TBookRecord Entry(const char *name, const char *host, bool blocked = false, bool sound = false,
                  const char *wav = "", bool balloon = false, const char *note = "")
{
    return TBookRecord{QString::fromUtf8(name), QString::fromUtf8(host), QString::fromUtf8(note), blocked, sound,
                       QString::fromUtf8(wav), balloon};
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(AddressBookFormat, TwoEntriesAreStoredAsPackedLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(pv::AddressBookFileName);
    const TAddressBook book = {Entry("desk", "PC1", true), Entry("lab", "10.0.0.7", false, true, "C:\\s.wav", true)};
    ASSERT_TRUE(pv::WriteAddressBook(path, book));
    QByteArray text;
    ASSERT_TRUE(pv::UnpackBytes(ReadAll(path), text, pv::NoLengthLimit));
    // Seven fields to a line: name, host, note, blocked, sound, wave file, balloon. Flags are 1 or
    // 0, empty fields keep their separators, and the last line ends in CR LF too.
    EXPECT_EQ(text, QByteArray("desk|PC1||1|0||0\r\nlab|10.0.0.7||0|1|C:\\s.wav|1\r\n"));
    EXPECT_EQ(ReadAll(path), pv::PackBytes(text));

    // A stale entry is there beforehand to show that loading replaces the list and does not add to
    // it.
    TAddressBook back = {Entry("stale", "x")};
    EXPECT_EQ(pv::ReadAddressBook(path, back), pv::BookFile::Loaded);
    EXPECT_EQ(back, book);
}

TEST(AddressBookFormat, ParsingLines)
{
    struct Case
    {
        const char *line;
        TBookRecord entry;
    };
    // Flags are on only for exactly 1: yes, 2 and true read as off, and in the last row the
    // remaining text 1|extra is not 1 either.
    const QList<Case> cases = {
        {"n|h|note|1|1|/w.wav|1", Entry("n", "h", true, true, "/w.wav", true, "note")},
        {"A|B", Entry("A", "")},                     // B is the seventh field: not "1"
        {"A|1", Entry("A", "", false, false, "", true)}, // ... and "1" sets Balloon
        {"", Entry("", "")},
        {"n|h|x|yes|2|w|true", Entry("n", "h", false, false, "w", false, "x")},
        {"a|b|c|0|0|w|1|extra", Entry("a", "b", false, false, "w", false, "c")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pv::ParseBookLine(QString::fromUtf8(c.line)), c.entry) << c.line;
    // Starts from the record, not the text, since short lines are written back in full: A|1
    // becomes A|||0|0||1.
    for (const Case &c : cases) {
        if (pv::ParseBookLine(pv::BookLine(c.entry)) != c.entry)
            ADD_FAILURE() << "no round trip: " << c.line;
    }
}

TEST(AddressBookFormat, LinesSplitAtAnyLineEndAndEmptyLinesAreEntries)
{
    // CR LF counts as one line end, and so does a lone CR or LF. This gives a, an empty entry, b,
    // c and d; the last line needs no line end.
    const TAddressBook book = pv::ParseAddressBook("a|1\r\n\r\nb|2\rc|3\nd|4");
    ASSERT_EQ(book.size(), 5);
    EXPECT_EQ(book[0].Name, QStringLiteral("a"));
    EXPECT_EQ(book[1], TBookRecord());
    EXPECT_EQ(book[4].Name, QStringLiteral("d"));
    EXPECT_TRUE(pv::ParseAddressBook("").isEmpty());
    EXPECT_EQ(pv::ParseAddressBook("caf\xc3\xa9|h").first().Name, QStringLiteral("caf\u00e9"));
}

TEST(AddressBookFile, MissingEmptiedAndDamagedFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(pv::AddressBookFileName);
    TAddressBook book = {Entry("kept", "h")};
    EXPECT_EQ(pv::ReadAddressBook(path, book), pv::BookFile::Missing);
    EXPECT_EQ(book.size(), 1); // unchanged

    // An emptied book stays empty: the file goes.
    ASSERT_TRUE(pv::WriteAddressBook(path, book));
    ASSERT_TRUE(pv::WriteAddressBook(path, {}));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(pv::ReadAddressBook(path, book), pv::BookFile::Missing);

    // An empty file, plain text, and a packed file with its middle cut out. In the third the last
    // eight bytes still give a length of 3, so the damage has to be noticed in the data before
    // them.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("not packed at all"),
                                    pv::PackBytes("a|b").left(5) + pv::PackBytes("a|b").right(8)}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // Refilled on each pass, since a damaged file empties the list, while a missing one leaves
        // it as it was.
        book = {Entry("old", "h")};
        QString error;
        EXPECT_EQ(pv::ReadAddressBook(path, book, &error), pv::BookFile::Damaged);
        EXPECT_TRUE(book.isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(AddressBookFormat, FieldTexts)
{
    EXPECT_TRUE(pv::IsBookFieldText(QStringLiteral("C:\\s.wav")));
    EXPECT_TRUE(pv::IsBookFieldText(QString()));
    // Inside a field these characters would be read back as the start of another field or line.
    for (const char *bad : {"a|b", "a\nb", "a\rb", "|"})
        EXPECT_FALSE(pv::IsBookFieldText(QString::fromLatin1(bad))) << bad;
}

TEST(AccessDecision, FirstMatchingEntryDecides)
{
    // The last entry repeats the second one's name with a block, so only a search from the top
    // lets BOB in.
    const TAddressBook book = {
        Entry("ann", "desk", true),
        Entry("bob", "10.0.0.7"),
        Entry("carl", "Lab-PC", false, true, "/s.wav", true),
        Entry("dora", "10.0.0.8", true),
        Entry("Bob", "x", true),
    };
    struct Case
    {
        const char *name;
        const char *computer, *address, *user;
        bool accept;
        int entry;
    };
    const QList<Case> cases = {
        {"no match", "OTHER", "10.0.0.1", "ZED", true, -1},
        {"host in another letter case is blocked", "DESK", "10.0.0.1", "ZED", false, 0},
        {"user name", "OTHER", "10.0.0.1", "ANN", false, 0},
        {"address exactly", "OTHER", "10.0.0.7", "ZED", true, 1},
        {"address written otherwise does not match", "OTHER", "10.0.0.07", "ZED", true, -1},
        {"first match wins over a later block", "OTHER", "10.0.0.1", "BOB", true, 1},
        {"sound and balloon entry", "LAB-PC", "10.0.0.1", "ZED", true, 2},
        {"blocked address", "OTHER", "10.0.0.8", "ZED", false, 3},
    };
    for (const Case &c : cases) {
        const pv::IncomingVerdict v = pv::DecideIncoming(book, QString::fromLatin1(c.computer),
                                                         QString::fromLatin1(c.address), QString::fromLatin1(c.user));
        EXPECT_EQ(v.Accept, c.accept) << c.name;
        EXPECT_EQ(v.Entry, c.entry) << c.name;
    }
    EXPECT_TRUE(pv::DecideIncoming({}, QStringLiteral("DESK"), QStringLiteral("1.2.3.4"), QStringLiteral("ANN")).Accept);
}
