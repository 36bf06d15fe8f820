// Closed notes kept beside the store: keeping with the attachments moved,
// listing newest first, restoring under a free ID, purging by count and age,
// the folder move across file systems, and the menu caption.
#include "core/ClosedNotes.h"

#include "core/DateTime.h"
#include "core/NoteStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace pv {
// gtest finds this overload by argument-dependent lookup, so it has to stay in namespace pv beside
// NoteRecord. It prints only some of the fields: two records that differ elsewhere, for instance
// in RemoteIP, would look the same in a failure message.
inline void PrintTo(const NoteRecord &n, std::ostream *os)
{
    *os << "{Note \"" << n.Note.toStdString() << "\" ID " << n.ID.toStdString() << " at " << n.Left << ","
        << n.Top << " Color " << n.ColorIndex << " Alarm " << n.Alarm.AlarmEnabled << " " << n.Alarm.AlarmTime << "}";
}
} // namespace pv
// QString belongs to the global namespace, and so must this overload for gtest to find it. Without
// it a failed comparison would list the string character by character.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using pv::ClosedNote;
using pv::ClosedNotes;
using pv::NoteRecord;

// A fixed moment in UTC, handed to Keep and Purge explicitly, so no result depends on the clock or
// the time zone of the machine. In milliseconds since 1970 it is 1796126400000.
const QDateTime T0 = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

// Gives many fields a value of their own, so that a field lost on the way to disk or back breaks
// the comparison with the original. Left and Top differ as well, which shows up a swap of the two.
NoteRecord FullNote(const QString &id)
{
    NoteRecord n;
    // Texts the line form alone cannot carry: the exact form must survive.
    n.Note = QStringLiteral("\tshopping C^^D\nx^\ny & more ");
    n.FormStatus = 2;
    n.PosStatus = 2;
    n.VisibleStatus = 1;
    n.Left = 321;
    n.Top = 45;
    n.Created = QStringLiteral("14.12.2026 (17:05)");
    n.ColorIndex = 135;
    n.ID = id;
    n.AlphaBlend = false;
    n.Alarm.AlarmEnabled = true;
    // Half past nine is 0.39583... of a day, a fraction that a double cannot hold exactly. Writing
    // it with too few digits would bring back a slightly different number.
    n.Alarm.AlarmTime = EncodeDateTime(QDate(2027, 1, 5), QTime(9, 30, 0));
    n.Alarm.ExpiredTime = EncodeDateTime(QDate(2027, 1, 6), QTime(18, 0, 0));
    n.Alarm.NoticeCount = 4;
    n.Alarm.PlaySound = true;
    n.Alarm.SoundFile = QStringLiteral("/usr/share/sounds/ring.wav");
    n.Alarm.BlinkIcon = true;
    n.ExpIndex = 3;
    n.RemoteIP = QStringLiteral("10.0.0.7");
    n.FromUser = QStringLiteral("anna on desk7");
    return n;
}

// The other fields keep the defaults of NoteRecord. The ID matters even here, since Restore
// derives the restored ID and with it the attachment folder from it.
NoteRecord PlainNote(const QString &text, const QString &id)
{
    NoteRecord n;
    n.Note = text;
    n.ID = id;
    return n;
}

// Each test gets a temporary folder of its own, deleted with the fixture. The "closed" folder
// inside it is not made here, so the first Keep of a test also has to create it.
class ClosedNotesTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so nothing is written to a path
    // built from an invalid folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Path(const QString &relative) const { return dir.filePath(relative); }
    QString Closed() const { return Path(QStringLiteral("closed")); }
    // Ends in a slash, because the tests append file names to it directly.
    QString Attachments(const QString &id) const { return Path(QStringLiteral("docs/") + id + QLatin1Char('/')); }

    // An attachment folder with the given files (contents = name), each
    // with a last-write time of its own.
    QString MakeAttachments(const QString &id, const QStringList &names) const
    {
        const QString folder = Attachments(id);
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a QString.
        EXPECT_TRUE(QDir().mkpath(folder));
        int n = 0;
        for (const QString &name : names) {
            QFile f(folder + name);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(name.toUtf8());
            f.flush(); // the time set below must be the last change
            // The day follows the position in the list: the first file is dated 1 March 2020, the
            // second 2 March, both at 08:00:02 local time. Later checks count on this, so the
            // order of the names matters to them.
            f.setFileTime(QDateTime(QDate(2020, 3, 1 + n++), QTime(8, 0, 2)), QFileDevice::FileModificationTime);
        }
        return folder;
    }

    // A missing file and an empty one both give an empty array. Comparing with text that is not
    // empty therefore proves that the file exists too.
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(ClosedNotesTest, KeptNoteComesBackWithEveryFieldAndItsFiles)
{
    const NoteRecord note = FullNote(QStringLiteral("135141226170501"));
    const QString folder = MakeAttachments(note.ID, {QStringLiteral("b.txt"), QStringLiteral("A plan.pdf")});
    {
        // This object ends with the inner block, so the second one can know the note only from
        // what was written to disk.
        ClosedNotes closed(Closed());
        QString error;
        ASSERT_TRUE(closed.Keep(note, folder, T0, &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << "the files are moved, not copied";
        ASSERT_EQ(closed.List().size(), 1);
    }
    // A new run reads the folder afresh.
    ClosedNotes closed(Closed());
    ASSERT_EQ(closed.List().size(), 1);
    const ClosedNote kept = closed.List().first();
    EXPECT_EQ(kept.Record, note);
    // QDateTime compares moments, so this holds whether the time comes back in UTC or in local
    // time.
    EXPECT_EQ(kept.ClosedAt, T0);
    EXPECT_EQ(kept.Files, (QStringList{QStringLiteral("A plan.pdf"), QStringLiteral("b.txt")}));

    // The first callback says whether an ID is taken, the second names the attachment folder for
    // the ID finally chosen. With nothing taken the note keeps its own ID, which lets the whole
    // record be compared below.
    const auto restored = closed.Restore(kept.Entry, [](const QString &) { return false; },
                                         [this](const QString &id) { return Attachments(id); });
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, note);
    EXPECT_EQ(Read(folder + QStringLiteral("b.txt")), "b.txt");
    // b.txt was first in the list given to MakeAttachments, hence 1 March. The time has to survive
    // two moves, into the entry and out again.
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("b.txt")).lastModified(), QDateTime(QDate(2020, 3, 1), QTime(8, 0, 2)));
    EXPECT_TRUE(closed.List().isEmpty());
    EXPECT_TRUE(QDir(Closed()).isEmpty()) << "the entry is gone";
    EXPECT_FALSE(closed.Restore(kept.Entry, {}, {})) << "a note comes back once";
}

// Blank text alone is not worth an entry, but one attached file is enough. All cases share one
// closed folder, so the number of entries found before each Keep runs 0, 0, 0, 1.
TEST_F(ClosedNotesTest, OnlyNotesWithSomethingInThemAreKept)
{
    struct Case
    {
        const char *name;
        QString text;
        bool files;
        bool kept;
    };
    const Case cases[] = {
        {"empty", QString(), false, false},
        {"blanks only", QStringLiteral(" \n\t"), false, false},
        {"text", QStringLiteral("x"), false, true},
        {"empty with a file", QString(), true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("id%1").arg(n);
        // Without files the path is still passed on, but the folder does not exist. Keep has to
        // accept that, as the "text" case shows.
        const QString folder = c.files ? MakeAttachments(id, {QStringLiteral("f")}) : Attachments(id);
        ClosedNotes closed(Closed());
        const qsizetype before = closed.List().size();
        // Filled in beforehand to show that Keep clears the text even when it returns false
        // without a failure. Callers can thus tell "not kept" from "could not be kept" by the
        // error alone.
        QString error = QStringLiteral("stale");
        // The ID was built from n above, so raising n here only moves the closing time on by one
        // second for the next case.
        EXPECT_EQ(closed.Keep(PlainNote(c.text, id), folder, T0.addSecs(n++), &error), c.kept);
        EXPECT_TRUE(error.isEmpty()) << "not worth keeping is no error";
        EXPECT_EQ(closed.List().size(), before + (c.kept ? 1 : 0));
        EXPECT_EQ(QFileInfo::exists(folder), c.files && !c.kept);
    }
}

TEST_F(ClosedNotesTest, ListIsNewestFirstAndNotesClosedTogetherStayApart)
{
    ClosedNotes closed(Closed());
    // Close All closes many notes within one millisecond.
    for (const QString &text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")})
        ASSERT_TRUE(closed.Keep(PlainNote(text, text), QString(), T0));
    // Kept after the three others but closed a minute before them: the order has to come from the
    // closing time, and only ties are settled by the order of keeping.
    ASSERT_TRUE(closed.Keep(PlainNote(QStringLiteral("older"), QStringLiteral("o")), QString(), T0.addSecs(-60)));
    ASSERT_TRUE(closed.Keep(PlainNote(QStringLiteral("newest"), QStringLiteral("n")), QString(), T0.addSecs(60)));

    const auto texts = [](const QList<ClosedNote> &list) {
        QStringList t;
        for (const ClosedNote &n : list)
            t << n.Record.Note;
        return t;
    };
    // Among the three notes of the same moment the one kept last counts as the newest, so "three"
    // stands before "two" and "one".
    const QStringList expected{QStringLiteral("newest"), QStringLiteral("three"), QStringLiteral("two"),
                               QStringLiteral("one"), QStringLiteral("older")};
    EXPECT_EQ(texts(closed.List()), expected);
    ClosedNotes reread(Closed());
    EXPECT_EQ(texts(reread.List()), expected) << "the same order from the folder";
}

// The note's own ID counts as the first try and the suffixes start at _2. With 35 and 35_2 taken,
// the note comes back as 35_3 and its files go to the folder of that ID.
TEST_F(ClosedNotesTest, RestoreTakesAFreeIDAndMovesTheFilesThere)
{
    struct Case
    {
        const char *name;
        QStringList takenIDs;
        bool files;
        QString expectedID;
    };
    const Case cases[] = {
        {"own ID free", {}, true, QStringLiteral("35")},
        {"own ID taken", {QStringLiteral("35")}, true, QStringLiteral("35_2")},
        {"two taken", {QStringLiteral("35"), QStringLiteral("35_2")}, true, QStringLiteral("35_3")},
        {"no files", {QStringLiteral("35")}, false, QStringLiteral("35_2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A root for each case, so that folders left by one case cannot count as taken in the
        // next.
        QTemporaryDir root;
        const QString docs = root.filePath(QStringLiteral("docs/"));
        const auto folderFor = [&docs](const QString &id) { return docs + id + QLatin1Char('/'); };
        QDir().mkpath(docs + QStringLiteral("35"));
        QFile f(docs + QStringLiteral("35/doc.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
        f.close();
        if (!c.files)
            QDir(docs + QStringLiteral("35")).removeRecursively();

        ClosedNotes closed(root.filePath(QStringLiteral("closed")));
        // Keep moves docs/35 away, which frees that path. The folders of the taken IDs may only be
        // made after this, or docs/35 would be moved into the entry with them.
        ASSERT_TRUE(closed.Keep(PlainNote(QStringLiteral("note"), QStringLiteral("35")), folderFor(QStringLiteral("35")), T0));
        // Someone else's files under a taken ID must stay theirs.
        for (const QString &id : c.takenIDs)
            ASSERT_TRUE(QDir().mkpath(folderFor(id)));
        const auto restored = closed.Restore(
            closed.List().first().Entry, [&c](const QString &id) { return c.takenIDs.contains(id); }, folderFor);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->ID, c.expectedID);
        EXPECT_EQ(restored->Note, QStringLiteral("note"));
        EXPECT_EQ(QFileInfo::exists(folderFor(c.expectedID) + QStringLiteral("doc.txt")), c.files);
        for (const QString &id : c.takenIDs)
            EXPECT_TRUE(QDir(folderFor(id)).isEmpty()) << id.toStdString();
        EXPECT_TRUE(closed.List().isEmpty());
    }
}

TEST_F(ClosedNotesTest, AFailedRestoreKeepsTheEntryWhole)
{
    ClosedNotes closed(Closed());
    const QString folder = MakeAttachments(QStringLiteral("7"), {QStringLiteral("x.bin")});
    ASSERT_TRUE(closed.Keep(PlainNote(QStringLiteral("keep me"), QStringLiteral("7")), folder, T0));
    const QString entry = closed.List().first().Entry;

    // The attachment folder's parent is a file: nothing can be made there.
    QFile blocker(Path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // An empty first callback is allowed and means that no ID is taken, as the successful call
    // further down shows. Here the failure comes from the target folder alone.
    EXPECT_FALSE(closed.Restore(entry, {}, [this](const QString &id) { return Path(QStringLiteral("blocker/")) + id; },
                                &error));
    EXPECT_FALSE(error.isEmpty());
    // An empty target path is refused as well, without touching the entry. The error pointer is
    // optional.
    EXPECT_FALSE(closed.Restore(entry, {}, [](const QString &) { return QString(); }));

    // A new object looks at the disk, so this shows that the entry itself survived both failures
    // and not just the list in memory.
    ClosedNotes reread(Closed());
    ASSERT_EQ(reread.List().size(), 1);
    EXPECT_EQ(reread.List().first().Files, QStringList{QStringLiteral("x.bin")});
    EXPECT_TRUE(reread.Restore(entry, {}, [this](const QString &id) { return Attachments(id); }));
    EXPECT_EQ(Read(folder + QStringLiteral("x.bin")), "x.bin");
}

TEST_F(ClosedNotesTest, WithoutAFolderNothingIsKeptOrRead)
{
    const QString folder = MakeAttachments(QStringLiteral("5"), {QStringLiteral("y")});
    // The braces are needed: with round brackets this line would declare a function named closed
    // that returns a ClosedNotes.
    ClosedNotes closed{QString()};
    QString error;
    // Unlike a note with nothing in it, a missing folder is a real failure, so the error text must
    // be set and the attachments must stay.
    EXPECT_FALSE(closed.Keep(PlainNote(QStringLiteral("text"), QStringLiteral("5")), folder, T0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Read(folder + QStringLiteral("y")), "y");
    EXPECT_TRUE(closed.List().isEmpty());
    EXPECT_EQ(closed.Purge(T0), 0);
    EXPECT_FALSE(closed.Restore(QStringLiteral("1700000000000-000"), {}, [this](const QString &id) { return Attachments(id); }));
}

TEST_F(ClosedNotesTest, AFailedKeepLeavesTheAttachmentsWhereTheyWere)
{
    QFile blocker(Path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = MakeAttachments(QStringLiteral("9"), {QStringLiteral("y")});
    // A folder cannot be made below a plain file, so Keep has nowhere to put its entry and must
    // not have moved the attachments by then.
    ClosedNotes closed(Path(QStringLiteral("blocker/closed")));
    QString error;
    EXPECT_FALSE(closed.Keep(PlainNote(QStringLiteral("text"), QStringLiteral("9")), folder, T0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Read(folder + QStringLiteral("y")), "y");
    EXPECT_TRUE(closed.List().isEmpty());
}

// Entries written straight to disk: a purge test needs many, and the
// flushed saves of Keep would make it slow.
void WriteEntry(const QString &folder, const QDateTime &closedAt, int n)
{
    // The name is the closing time in 13 digits, a dash and a number in three digits: T0 with n =
    // 1 gives "1796126400000-001". The fixed widths make names sort by time as plain text. Callers
    // keep n below 1000.
    const QString entry =
        QStringLiteral("%1-%2").arg(closedAt.toMSecsSinceEpoch(), 13, 10, QLatin1Char('0')).arg(n, 3, 10, QLatin1Char('0'));
    // In a helper, ASSERT leaves only the helper; the calling test runs on and fails at its
    // counts.
    ASSERT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + entry + QStringLiteral("/files")));
    QFile f(folder + QLatin1Char('/') + entry + QStringLiteral("/note.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The milliseconds are written too, since the age test below puts two entries a single
    // millisecond apart.
    f.write("[Closed]\nClosedAt=" + closedAt.toString(Qt::ISODateWithMs).toUtf8()
            + "\n[Configuration]\nwincount=1\n[Winlist]\nNote0=n" + QByteArray::number(n) + "\n");
}

// An entry goes only when it is both beyond the newest hundred and older than thirty days. With 90
// recent and 20 old entries, ten old ones fill up the hundred and ten go; with 120 recent and 5
// old, only the 5 go.
TEST_F(ClosedNotesTest, PurgeKeepsTheNewestHundredAndTheLastThirtyDays)
{
    const QDateTime now = T0;
    const QDateTime recent = now.addDays(-1);
    const QDateTime old = now.addDays(-40);
    struct Case
    {
        const char *name;
        int recent;
        int old;
        int left;
    };
    const Case cases[] = {
        {"few", 5, 10, 15},
        {"only old ones", 0, 130, 100},
        {"many recent ones stay", 120, 5, 120},
        {"old ones fill up to a hundred", 90, 20, 100},
        {"exactly a hundred", 60, 40, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("closed"));
        for (int i = 0; i < c.recent; ++i)
            WriteEntry(folder, recent.addSecs(-i), i);
        // Numbers from 500 up keep old and recent entries apart and still fit three digits. Each
        // entry is one second older than the one before, so i = 0 is the newest of its group.
        for (int i = 0; i < c.old; ++i)
            WriteEntry(folder, old.addSecs(-i), 500 + i);
        ClosedNotes closed(folder);
        EXPECT_EQ(closed.Purge(now), c.recent + c.old - c.left);
        EXPECT_EQ(closed.List().size(), c.left);
        // The newest are the ones left.
        if (c.old > 0 && c.left > c.recent) {
            // The list starts with the recent entries, so this index holds the newest old one,
            // closed exactly at "old". The condition above skips cases where no old entry is left
            // and the index would lie past the end.
            EXPECT_EQ(closed.List().at(c.recent).ClosedAt, old);
        }
    }
}

TEST_F(ClosedNotesTest, PurgeAgeLimitIsThirtyDaysToTheMillisecond)
{
    // These fill the count limit, so the two entries added next can stay only by their age.
    for (int i = 0; i < ClosedNotes::KeepCount; ++i)
        WriteEntry(Closed(), T0.addSecs(-i), i);
    // Exactly thirty days old still stays; the next entry is one millisecond older and is the only
    // one to go.
    WriteEntry(Closed(), T0.addDays(-30), 900);
    WriteEntry(Closed(), T0.addDays(-30).addMSecs(-1), 901);
    ClosedNotes closed(Closed());
    EXPECT_EQ(closed.Purge(T0), 1);
    EXPECT_EQ(closed.List().size(), ClosedNotes::KeepCount + 1);
    EXPECT_EQ(closed.List().last().ClosedAt, T0.addDays(-30));
}

TEST_F(ClosedNotesTest, PurgeRemovesDamagedEntriesAndLeavesOtherThingsAlone)
{
    WriteEntry(Closed(), T0, 1);
    // Left by a crash half-way, or damaged: not an entry any more.
    ASSERT_TRUE(QDir().mkpath(Closed() + QStringLiteral("/1700000000000-000/files")));
    ASSERT_TRUE(QDir().mkpath(Closed() + QStringLiteral("/1700000000000-001")));
    // This entry has a note.ini but a closing time that cannot be read, while the one before has
    // no note.ini at all. Both count as damaged.
    QFile bad(Closed() + QStringLiteral("/1700000000000-001/note.ini"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("[Closed]\nClosedAt=yesterday\n");
    bad.close();
    // Not ours.
    ASSERT_TRUE(QDir().mkpath(Closed() + QStringLiteral("/mine")));
    ASSERT_TRUE(QDir().mkpath(Closed() + QStringLiteral("/../elsewhere")));

    ClosedNotes closed(Closed());
    EXPECT_EQ(closed.List().size(), 1);
    // Damaged entries are removed and counted whatever their age or number, although the one good
    // entry is far below the limits.
    EXPECT_EQ(closed.Purge(T0), 2);
    EXPECT_TRUE(QFileInfo::exists(Closed() + QStringLiteral("/mine")));
    EXPECT_FALSE(QFileInfo::exists(Closed() + QStringLiteral("/1700000000000-000")));
    EXPECT_EQ(closed.List().size(), 1);
    // The name points out of the closed folder to one that does exist. Restore must refuse it
    // because of its form, and the folder must still be there afterwards.
    EXPECT_FALSE(closed.Restore(QStringLiteral("../elsewhere"), {}, [this](const QString &) { return Path("x"); }));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("elsewhere"))));
}

TEST_F(ClosedNotesTest, MoveFolderCopiesAcrossFileSystemsKeepingTimes)
{
    // A hidden file is included because a plain QDir listing leaves such files out, and the move
    // would then lose it. As the second name it is dated 2 March.
    const QString from = MakeAttachments(QStringLiteral("m"), {QStringLiteral("one"), QStringLiteral(".hidden")});
    ASSERT_TRUE(QDir().mkpath(from + QStringLiteral("sub")));
    QFile inner(from + QStringLiteral("sub/two"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.write("two");
    inner.close();

    // The parent folder "moved" does not exist yet, so MoveFolder has to make it.
    const QString to = Path(QStringLiteral("moved/here"));
    // Within one temporary folder a rename would succeed and the copying would never run; turning
    // the rename off forces the path used between file systems.
    ASSERT_TRUE(pv::MoveFolder(from, to, nullptr, /*renameFirst*/ false));
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(Read(to + QStringLiteral("/one")), "one");
    EXPECT_EQ(Read(to + QStringLiteral("/.hidden")), ".hidden");
    EXPECT_EQ(Read(to + QStringLiteral("/sub/two")), "two");
    EXPECT_EQ(QFileInfo(to + QStringLiteral("/.hidden")).lastModified(), QDateTime(QDate(2020, 3, 2), QTime(8, 0, 2)));

    // A target that exists, or that cannot be made, leaves the source whole.
    const QString again = MakeAttachments(QStringLiteral("n"), {QStringLiteral("z")});
    QString error;
    EXPECT_FALSE(pv::MoveFolder(again, to, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile blocker(Path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Both ways have to fail without loss: the rename with its fallback, and the copy alone.
    for (bool renameFirst : {true, false}) {
        EXPECT_FALSE(pv::MoveFolder(again, Path(QStringLiteral("blocker/x")), nullptr, renameFirst));
        EXPECT_EQ(Read(again + QStringLiteral("z")), "z");
    }
    EXPECT_FALSE(pv::MoveFolder(Path(QStringLiteral("missing")), Path(QStringLiteral("y"))));
}

TEST(ClosedNoteCaption, FirstLineCutWithFilesAndTime)
{
    const QDateTime at = QDateTime(QDate(2026, 12, 18), QTime(3, 45), Qt::UTC);
    // The expected time is built from local time, as the caption shows it, so the test passes in
    // any time zone.
    const QString time = QLocale::c().toString(at.toLocalTime(), QLocale::ShortFormat);
    struct Case
    {
        QString text;
        int files;
        QString caption;
    };
    // The caption takes the first line that is not blank and reduces runs of blanks to one. An
    // ampersand is doubled because a menu would take a single one as the mark of a shortcut
    // letter. Forty characters fit whole; 41 are cut to 37 plus three dots, which is forty again.
    // The file count is added after the text.
    const Case cases[] = {
        {QStringLiteral("Buy milk\nand bread"), 0, QStringLiteral("Buy milk")},
        {QStringLiteral("\n  \n  second   line  \n"), 0, QStringLiteral("second line")},
        {QString(), 0, QStringLiteral("(empty note)")},
        {QString(), 2, QStringLiteral("(empty note) (2 files)")},
        {QStringLiteral("Tom & Jerry"), 1, QStringLiteral("Tom && Jerry (1 file)")},
        {QStringLiteral("0123456789012345678901234567890123456789"), 0,
         QStringLiteral("0123456789012345678901234567890123456789")},
        {QStringLiteral("01234567890123456789012345678901234567890"), 0,
         QStringLiteral("0123456789012345678901234567890123456...")},
        {QStringLiteral("a\rb"), 0, QStringLiteral("a")},
    };
    for (const Case &c : cases) {
        ClosedNote note;
        note.Record.Note = c.text;
        note.ClosedAt = at;
        for (int i = 0; i < c.files; ++i)
            note.Files << QString::number(i);
        // Qt menus show what follows a tab in the column for shortcuts, which puts the time at the
        // right edge.
        EXPECT_EQ(pv::ClosedNoteCaption(note, QLocale::c()), c.caption + QLatin1Char('\t') + time) << c.text.toStdString();
    }
}

} // namespace
