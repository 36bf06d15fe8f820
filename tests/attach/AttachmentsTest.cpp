// The attachment store of one sticker: adding, replacing, removing, names,
// time stamps and failures that must leave nothing behind.
#include "support/FileSizeLimit.h"
#include "common/AttachmentPrompts.h"
#include "core/Attachments.h"
#include "core/Globals.h"
#include "core/PackedStream.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <unistd.h>

namespace {

// Shared fixture: a store on a temporary documents folder, with prompts that record what they are
// asked or told instead of opening boxes. A test picks a sticker with useId, adds files made by
// source, then compares names, the folder's content and the change counter.
class AttachmentStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        savedDocuments = DocumentsDataFolder;
        // The slash is added by hand because filePath gives none, and the tests build paths by
        // plain concatenation. The docs folder is not created here; a store has to make it on its
        // first add.
        DocumentsDataFolder = root.filePath("docs") + '/';
        QDir(root.path()).mkpath("src");
        // The lambda reads answer when the question is asked, so a test can switch between yes and
        // no after SetUp.
        prompts.AskReplace = [this](const QString &question) {
            questions << question;
            return answer;
        };
        prompts.ShowError = [this](const QString &message) { errors << message; };
    }
    // DocumentsDataFolder is a global, so it must be put back or later tests would point into a
    // deleted temporary directory.
    void TearDown() override { DocumentsDataFolder = savedDocuments; }

    // Writes a file to attach and returns its path. Using a name again truncates the earlier
    // source file, which is how the replace tests turn "first" into "second". The data is on disk
    // once f closes on return.
    QString source(const QString &name, const QByteArray &data)
    {
        const QString path = root.filePath("src/" + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // Unpacks a stored file so tests can compare it with the source bytes. A file that can't be
    // opened or unpacked yields a marker text, which makes the comparison fail with a readable
    // reason. A stored file of zero bytes stands for empty data and is not passed to UnpackBytes.
    QByteArray storedAsPlain(const QString &name)
    {
        QFile f(store.Folder + name);
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        const QByteArray packed = f.readAll();
        QByteArray data;
        if (packed.isEmpty())
            return data;
        return pv::UnpackBytes(packed, data, pv::NoLengthLimit) ? data : "<damaged>";
    }
    // Hidden and system entries are included so that a leftover temporary file with a dot name
    // would also show up.
    QStringList folderFiles() const
    {
        return QDir(store.Folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir root;
    QString savedDocuments;
    QStringList names;
    int changes = 0;
    // Must stay below names and changes: members are initialised in declaration order, and the
    // store works on this very list, which the tests read back. The folder is empty until useId
    // sets it.
    pv::StickerAttachments store{QString(), names, [this] { ++changes; }};
    pv::AttachPrompts prompts;
    bool answer = true;
    QStringList questions;
    QStringList errors;

    // Call it only after SetUp has redirected DocumentsDataFolder, because AttachmentFolder builds
    // the path from that global.
    void useId(const QString &id) { store.Folder = pv::AttachmentFolder(id); }
};

// Ids that would leave the documents folder, or name no folder of their own, give an empty string.
// So does an empty documents folder, even with a good id.
TEST_F(AttachmentStore, FolderIsDocumentsFolderPlusIdOrNothing)
{
    EXPECT_EQ(pv::AttachmentFolder("3150620081530"), DocumentsDataFolder + "3150620081530/");
    EXPECT_EQ(pv::AttachmentFolder(""), QString());
    EXPECT_EQ(pv::AttachmentFolder(".."), QString());
    EXPECT_EQ(pv::AttachmentFolder("a/b"), QString());
    DocumentsDataFolder.clear();
    EXPECT_EQ(pv::AttachmentFolder("3150620081530"), QString());
}

TEST_F(AttachmentStore, StoresFilesUnderTheirExactNamesCreatingTheFolder)
{
    useId("3150620081530");
    ASSERT_FALSE(QFileInfo::exists(store.Folder));
    const struct {
        const char *name;
        QByteArray data;
    } files[] = {
        {"report final.txt", "words with spaces in the name"},
        {"README", "no extension"},
        {"Photo.JPG", QByteArray(70000, '\x7f')},
        {"empty file", QByteArray()},
        {"caf\xC3\xA9 menu.pdf", "utf-8 name"},
        {"it's here.txt", "quote in the name"},
    };
    for (const auto &f : files) {
        const QString name = QString::fromUtf8(f.name);
        EXPECT_TRUE(AddAttachment(store, source(name, f.data), prompts)) << f.name;
        EXPECT_EQ(storedAsPlain(name), f.data) << f.name;
    }
    // Names are kept in the order of adding, not in the sorted order that AttachmentNameLess
    // defines.
    EXPECT_EQ(names, QStringList({"report final.txt", "README", "Photo.JPG", "empty file",
                                  QString::fromUtf8("caf\xC3\xA9 menu.pdf"), "it's here.txt"}));
    EXPECT_EQ(QFileInfo(store.Folder + "empty file").size(), 0);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    // One change callback for each of the six files, the empty one included.
    EXPECT_EQ(changes, 6);
}

TEST_F(AttachmentStore, ReplaceAnsweredNoChangesNothing)
{
    useId("1");
    ASSERT_TRUE(AddAttachment(store, source("it's.txt", "first"), prompts));
    answer = false;
    EXPECT_FALSE(AddAttachment(store, source("it's.txt", "second"), prompts));
    // A quote inside the name is doubled in the question, so it's.txt appears as 'it''s.txt'.
    EXPECT_EQ(questions, QStringList{"File 'it''s.txt' already attached to this sticker! Replace?"});
    EXPECT_EQ(storedAsPlain("it's.txt"), "first");
    EXPECT_EQ(names, QStringList{"it's.txt"});
    EXPECT_EQ(changes, 2); // the icon is refreshed also when nothing was stored
}

TEST_F(AttachmentStore, ReplaceAnsweredYesReplacesAndKeepsOneEntry)
{
    useId("1");
    ASSERT_TRUE(AddAttachment(store, source("a.txt", "first"), prompts));
    answer = true;
    EXPECT_TRUE(AddAttachment(store, source("a.txt", "second"), prompts));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(storedAsPlain("a.txt"), "second");
    EXPECT_EQ(names, QStringList{"a.txt"});
    // Also proves that replacing leaves no temporary file beside the stored one.
    EXPECT_EQ(folderFiles(), QStringList{"a.txt"});
}

TEST_F(AttachmentStore, AStoredFileAlreadyOnDiskButNotListedIsAskedAndListed)
{
    useId("1");
    QDir().mkpath(store.Folder);
    // The copy goes in raw, not packed, since only its presence on disk matters here. QFile::copy
    // creates no folders, hence the mkpath before it.
    QFile(source("x", "old")).copy(store.Folder + "x");
    EXPECT_TRUE(AddAttachment(store, source("x", "new"), prompts));
    // The question is triggered by the file on disk, as names was still empty at that point.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(names, QStringList{"x"});
}

struct TimeCase {
    // Becomes part of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char *label;
    QDateTime source;
    QDateTime stored;
};

// Found by googletest through argument-dependent lookup, so it has to stay in the namespace of
// TimeCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const TimeCase &c, std::ostream *os) { *os << c.label; }

class AttachmentTimes : public AttachmentStore, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(AttachmentTimes, StoredFileCarriesTheDosTime)
{
    useId("1");
    const QString path = source("timed.txt", "t");
    {
        // setFileTime needs an open file. Read-only mode keeps the content, and the block closes
        // the file before it is attached.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.setFileTime(GetParam().source, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(AddAttachment(store, path, prompts));
    EXPECT_EQ(QFileInfo(store.Folder + "timed.txt").lastModified(), GetParam().stored);
}

// Local time, because a DOS time stamp carries no time zone.
QDateTime local(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// DOS times count in steps of two seconds and begin in 1980. So 8:15:31 becomes 8:15:30,
// 23:59:59.999 becomes 23:59:58, and a date in 1975 becomes the first moment of 1980.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentTimes,
    ::testing::Values(
        TimeCase{"OddSecondGoesBack", local(2020, 6, 15, 8, 15, 31), local(2020, 6, 15, 8, 15, 30)},
        TimeCase{"EvenSecondStays", local(2020, 6, 15, 8, 15, 30), local(2020, 6, 15, 8, 15, 30)},
        TimeCase{"MillisecondsDropped", local(2021, 1, 2, 23, 59, 59, 999),
                 local(2021, 1, 2, 23, 59, 58)},
        TimeCase{"Before1980Clamped", local(1975, 3, 4, 5, 6, 7), local(1980, 1, 1, 0, 0, 0)}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(AttachmentStore, RemoveDeletesFileAndName)
{
    useId("1");
    ASSERT_TRUE(AddAttachment(store, source("a b", "1"), prompts));
    ASSERT_TRUE(AddAttachment(store, source("c", "2"), prompts));
    // Drops the two changes counted while adding, so the check below sees the removal alone.
    changes = 0;
    EXPECT_TRUE(RemoveAttachment(store, "a b"));
    EXPECT_EQ(names, QStringList{"c"});
    EXPECT_EQ(folderFiles(), QStringList{"c"});
    EXPECT_EQ(changes, 1);
}

TEST_F(AttachmentStore, RemovingAMissingFileReturnsFalseAndKeepsTheList)
{
    useId("1");
    ASSERT_TRUE(AddAttachment(store, source("gone", "1"), prompts));
    ASSERT_TRUE(QFile::remove(store.Folder + "gone"));
    EXPECT_FALSE(RemoveAttachment(store, "gone"));
    EXPECT_EQ(names, QStringList{"gone"});

    // Shares the same names list but has a folder that was never created and no change callback;
    // removal must return false here too.
    pv::StickerAttachments noFolder{pv::AttachmentFolder("never-made"), names};
    EXPECT_FALSE(RemoveAttachment(noFolder, "gone"));
}

TEST_F(AttachmentStore, NamesLeavingTheFolderAreRefused)
{
    useId("1");
    ASSERT_TRUE(AddAttachment(store, source("inside", "1"), prompts));
    // Files next to and above the sticker's folder that a bad name could reach.
    QFile(source("victim", "v")).copy(DocumentsDataFolder + "victim");
    QFile(source("1", "v")).copy(DocumentsDataFolder + "other");
    // The last name ends in a zero character. A C string would stop there and reach the real file
    // "inside", so the name has to be refused as a whole.
    const QStringList badNames{"", ".", "..", "...", "../victim", "./inside", "a/b", "/etc/passwd",
                               QStringLiteral("inside") + QChar(0)};
    for (const QString &bad : badNames) {
        EXPECT_FALSE(pv::IsAttachmentName(bad)) << bad.toStdString();
        EXPECT_FALSE(RemoveAttachment(store, bad)) << bad.toStdString();
    }
    EXPECT_TRUE(QFile::exists(DocumentsDataFolder + "victim"));
    EXPECT_TRUE(QFile::exists(store.Folder + "inside"));
    EXPECT_TRUE(QFileInfo::exists(store.Folder));
    EXPECT_EQ(names, QStringList{"inside"});

    // Dots are fine as long as the name is more than dots, and a colon or backslash is an ordinary
    // character here, not a separator.
    for (const QString &ok : QStringList{"a.b", ".hidden", "x..y", "name: with colon", "back\\slash"})
        EXPECT_TRUE(pv::IsAttachmentName(ok)) << ok.toStdString();

    // A source path whose file name is "..", "." or nothing cannot be attached.
    for (const QString &badSource :
         QStringList{root.filePath("src/.."), root.filePath("src/."), root.filePath("src/")}) {
        // Cleared on each pass so that the count of one below belongs to this path alone.
        errors.clear();
        EXPECT_FALSE(AddAttachment(store, badSource, prompts)) << badSource.toStdString();
        EXPECT_EQ(errors.size(), 1);
    }
    EXPECT_EQ(names, QStringList{"inside"});
    EXPECT_EQ(folderFiles(), QStringList{"inside"});
}

TEST_F(AttachmentStore, StickerWithoutFolderCannotAttach)
{
    // An empty folder must not turn into the current directory.
    EXPECT_FALSE(AddAttachment(store, source("a", "1"), prompts));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(names.isEmpty());
}

// Unreadable sources, missing sources and a full disk: an error that names
// the file and gives the system's reason; no stored file, no temporary file,
// the list and an earlier stored version unchanged.
class AttachmentFailures : public AttachmentStore {
protected:
    // The base SetUp must run first, since useId needs the redirected documents folder. Each
    // failure test then starts with one stored file and no recorded errors.
    void SetUp() override
    {
        AttachmentStore::SetUp();
        useId("1");
        ASSERT_TRUE(AddAttachment(store, source("kept.txt", "earlier version"), prompts));
        errors.clear();
    }
    // Common check after a failed add: exactly one error, and the earlier attachment intact in
    // list, folder and content. An empty reason matches any message, for cases where the system's
    // wording is not fixed.
    void expectNothingChanged(const QString &sourcePath, const QString &reason)
    {
        // ASSERT rather than EXPECT, because errors[0] below would be out of range on an empty
        // list.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(sourcePath)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(reason, Qt::CaseInsensitive)) << errors[0].toStdString();
        EXPECT_EQ(names, QStringList{"kept.txt"});
        EXPECT_EQ(folderFiles(), QStringList{"kept.txt"});
        EXPECT_EQ(storedAsPlain("kept.txt"), "earlier version");
    }
};

TEST_F(AttachmentFailures, MissingSource)
{
    const QString path = root.filePath("src/nothing here.txt");
    EXPECT_FALSE(AddAttachment(store, path, prompts));
    expectNothingChanged(path, "No such file");
}

TEST_F(AttachmentFailures, SourceWithoutReadPermission)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString path = source("kept.txt", "new version");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    answer = true;
    EXPECT_FALSE(AddAttachment(store, path, prompts));
    expectNothingChanged(path, "Permission denied");
}

TEST_F(AttachmentFailures, SourceFailingWhileRead)
{
    // Opens fine and then fails on the first read, as a dying disk would.
    const QString path = QStringLiteral("/proc/self/mem");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "no /proc";
    EXPECT_FALSE(AddAttachment(store, path, prompts));
    expectNothingChanged(path, "");
}

TEST_F(AttachmentFailures, DiskFullWhileReplacing)
{
    // Noise does not compress, so the packed file outgrows the limit.
    std::uint32_t x = 1;
    // 1 << 20 is 1,048,576 bytes, four times the limit of 262,144 set below.
    QByteArray noise(1 << 20, Qt::Uninitialized);
    for (char &c : noise) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short cycles
        // and would compress. The fixed seed gives the same noise on every run.
        c = static_cast<char>(x >> 24);
    }
    const QString path = source("kept.txt", noise);
    answer = true;
    bool stored = true;
    {
        // The limit lasts only for this block, so it is gone before the checks run. The result is
        // carried out in stored for that reason.
        FileSizeLimit full(256 * 1024);
        ASSERT_TRUE(full.active());
        stored = AddAttachment(store, path, prompts);
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(questions.size(), 1);
    expectNothingChanged(path, "too large");
}

// A cancelled pack and a sticker that closed while its file was packed.
TEST_F(AttachmentFailures, CancelledWhilePackingLeavesEverythingAsItWas)
{
    // Three buffers, so data is still left to pack when the first progress call asks to stop.
    const QString path = source("kept.txt", QByteArray(3 * pv::StreamChunkBytes, 'n'));
    QStringList texts;
    prompts.RunJob = [&](const QString &text, const pv::FileJob &job) {
        texts << text;
        // The user presses "Cancel" while the first buffer is packed.
        return job([](qint64, qint64) { return false; }) ? pv::JobOutcome::Done : pv::JobOutcome::Cancelled;
    };
    changes = 0;
    // AttachFile tells a cancel apart from a failure, whereas AddAttachment, used further down,
    // returns false for both.
    EXPECT_EQ(pv::AttachFile(store, path, prompts), pv::AddResult::Cancelled);
    EXPECT_EQ(texts, QStringList{"Attaching 'kept.txt'..."});
    EXPECT_EQ(questions.size(), 1) << "the replace question comes first";
    EXPECT_TRUE(errors.isEmpty()) << "a cancel is no error";
    EXPECT_EQ(names, QStringList{"kept.txt"});
    EXPECT_EQ(folderFiles(), QStringList{"kept.txt"});
    EXPECT_EQ(storedAsPlain("kept.txt"), "earlier version");
    // The change callback runs after a cancel as well, just as it does after a declined replace.
    EXPECT_EQ(changes, 1);

    // A new name cancelled: no file and no name.
    EXPECT_FALSE(AddAttachment(store, source("new.bin", QByteArray(3 * pv::StreamChunkBytes, 'm')), prompts));
    EXPECT_EQ(folderFiles(), QStringList{"kept.txt"});
    EXPECT_EQ(names, QStringList{"kept.txt"});
}

TEST_F(AttachmentStore, AStickerClosedWhileItsFileIsPackedIsLeftAlone)
{
    useId("1");
    auto *sticker = new QObject;
    store.Owner = sticker;
    const QString path = source("a.txt", "data");
    // Captures the variable sticker by reference, so the second AttachFile below deletes the new
    // object and not the first one again.
    prompts.RunJob = [&](const QString &, const pv::FileJob &job) {
        delete sticker; // closed by a timer, the tray or the end of the session meanwhile
        // The job itself can succeed here, yet the result must be NotStored, because the owner is
        // checked again after packing.
        return job({}) ? pv::JobOutcome::Done : pv::JobOutcome::Failed;
    };
    EXPECT_EQ(pv::AttachFile(store, path, prompts), pv::AddResult::NotStored);
    EXPECT_TRUE(names.isEmpty());
    // The callback must not run, since it would act on a sticker that no longer exists.
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(errors.isEmpty());

    // The same with a failing pack: no error box for a sticker that is gone.
    sticker = new QObject;
    store.Owner = sticker;
    EXPECT_EQ(pv::AttachFile(store, root.filePath("src/missing"), prompts), pv::AddResult::NotStored);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(changes, 0);
}

TEST(AttachmentOrder, EveryListOrdersByNameWithoutRegardToCase)
{
    QTemporaryDir dir;
    const QStringList created{"beta.txt", "Alpha.doc", "alpha.bin", "ALPHA.bin", "_notes", ".hidden", "10.txt",
                              "9.txt", QString::fromUtf8("\xC3\xA9t\xC3\xA9.txt"), "zeta"};
    for (const QString &name : created) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("a folder is no attachment");
    // Names compare in lower case by character code: "10.txt" precedes "9.txt", "_" precedes the
    // letters, and the accented name follows "zeta". Names equal but for case fall back to an
    // exact comparison, so "ALPHA.bin" comes before "alpha.bin".
    const QStringList expected{".hidden", "10.txt", "9.txt", "_notes", "ALPHA.bin", "alpha.bin", "Alpha.doc",
                               "beta.txt", "zeta", QString::fromUtf8("\xC3\xA9t\xC3\xA9.txt")};
    EXPECT_EQ(pv::AttachmentFiles(dir.path()), expected);
    EXPECT_EQ(pv::AttachmentFiles(dir.path() + "/"), expected);
    // A missing folder gives nullopt, which callers can tell from an existing folder with no
    // files.
    EXPECT_EQ(pv::AttachmentFiles(dir.filePath("missing")), std::nullopt);
    EXPECT_EQ(pv::AttachmentFiles(QString()), std::nullopt);

    // A name joining a list goes where a fresh listing would put it.
    for (const QString &name : QStringList{"Beta.txt", "aaa", "zz", "", "~"}) {
        QStringList names = expected;
        // "Beta.txt" tests the tie with "beta.txt", the empty name the front of the list, and "~"
        // the gap between "zeta" and the accented name.
        names.insert(pv::AttachmentInsertPos(names, name), name);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(), pv::AttachmentNameLess);
        EXPECT_EQ(names, sorted) << name.toStdString();
    }
}

// The default prompts are real message boxes; answer them by clicking.
void clickLater(QMessageBox::StandardButton button, QString *text, QString *title)
{
    // The timer fires inside the event loop that the modal box runs, so clickLater must be called
    // before the prompt that blocks. While no box is up it queues itself again. Both pointers must
    // outlive the click.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            clickLater(button, text, title);
            return;
        }
        *text = box->text();
        *title = box->windowTitle();
        box->button(button)->click();
    });
}

TEST(AttachPromptsDefault, ReplaceQuestionIsAYesNoBox)
{
    const pv::AttachPrompts prompts = pv::MessageBoxPrompts();
    QString text, title;
    clickLater(QMessageBox::No, &text, &title);
    EXPECT_FALSE(prompts.AskReplace(pv::ReplaceQuestion("a.txt")));
    EXPECT_EQ(text, "File 'a.txt' already attached to this sticker! Replace?");
    EXPECT_EQ(title, ProductTitle());
    clickLater(QMessageBox::Yes, &text, &title);
    EXPECT_TRUE(prompts.AskReplace(pv::ReplaceQuestion("a.txt")));

    clickLater(QMessageBox::Ok, &text, &title);
    prompts.ShowError("Can not attach file 'x'");
    EXPECT_EQ(text, "Can not attach file 'x'");
}

TEST(AttachPromptsDefault, CallersWithoutPromptsUseTheSwappablePromptsInUse)
{
    QTemporaryDir dir;
    QStringList names;
    const pv::StickerAttachments store{dir.filePath("s/"), names};
    QFile f(dir.filePath("a"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    // The prompts in use are shared by the whole process, so a copy is kept and put back before
    // asked, which the lambda refers to, goes out of scope.
    const pv::AttachPrompts saved = pv::CurrentAttachPrompts();
    int asked = 0;
    // The comma operator counts the question and then answers no. The first add finds nothing to
    // replace and asks nothing; the second asks once and is declined.
    pv::CurrentAttachPrompts().AskReplace = [&](const QString &) { return ++asked, false; };
    EXPECT_TRUE(AddAttachment(store, dir.filePath("a")));
    EXPECT_FALSE(AddAttachment(store, dir.filePath("a")));
    pv::CurrentAttachPrompts() = saved;
    EXPECT_EQ(asked, 1);
}

} // namespace
