// The note store written off the interface thread: the newest snapshot wins
// whichever write finishes last, a failure leaves the old store and says
// why, and the folder check names the system's reason.
#include "NoteStoreSamples.h"

#include "core/IniFile.h"
#include "core/NoteStoreWriter.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

QString FirstNote(const QString &path)
{
    const QList<pv::StoredNote> notes = pv::LoadNoteStore(path);
    return notes.isEmpty() ? QString() : notes.first().Note;
}

TEST(NoteStoreWriter, WritesInTheBackgroundAndKeepsOtherSections)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sticker.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Configuration]\nAutoSave=1\nHotKey=1234\n");
    }
    pv::NoteStoreWriter writer(path);
    QSignalSpy written(&writer, &pv::NoteStoreWriter::written);
    writer.WriteLater(pv::test::SampleNotes(200, QStringLiteral("A")), true);
    ASSERT_TRUE(written.wait(10000));
    EXPECT_TRUE(written.at(0).at(0).value<pv::NoteStoreWriteResult>().ok);
    EXPECT_EQ(pv::LoadNoteStore(path), pv::test::SampleNotes(200, QStringLiteral("A")));
    EXPECT_EQ(IniFile(path).ReadInteger(QStringLiteral("Configuration"), QStringLiteral("HotKey"), 0), 1234);
}

// Whichever of a background write and a write at exit gets the file first,
// the later snapshot is what stays.
TEST(NoteStoreWriter, TheNewerSnapshotStaysWhicheverWriteFinishesLast)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sticker.ini"));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        pv::NoteStoreWriter writer(path);
        QList<pv::StoredNote> older = pv::test::SampleNotes(50, QStringLiteral("old"));
        QList<pv::StoredNote> newer = pv::test::SampleNotes(1, QStringLiteral("new"));
        // Both wait for the file while another writer (the settings) holds it.
        std::promise<void> locked;
        std::promise<void> go;
        std::thread settings([&locked, wait = go.get_future()]() mutable {
            IniFile::WriteMutex().lock();
            locked.set_value();
            wait.wait();
            std::this_thread::yield();
            IniFile::WriteMutex().unlock();
        });
        locked.get_future().wait();
        writer.WriteLater(older, true);
        go.set_value();
        EXPECT_TRUE(writer.WriteNow(newer, true).ok);
        settings.join();
        writer.WaitUntilIdle();
        EXPECT_EQ(FirstNote(path), newer.first().Note);
    }
}

TEST(NoteStoreWriter, FailureLeavesTheOldStoreAndSaysWhy)
{
    QTemporaryDir dir;
    // A file where the folder should be: no write can work, for root too.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    pv::NoteStoreWriter writer(blocker + QStringLiteral("/sticker.ini"));
    const pv::NoteStoreWriteResult result = writer.WriteNow(pv::test::SampleNotes(3, QStringLiteral("x")), true);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("Unable to write to %1/sticker.ini").arg(blocker));
    EXPECT_FALSE(result.reason.isEmpty());

    EXPECT_FALSE(pv::FolderWriteFailure(blocker).isEmpty());
    EXPECT_FALSE(pv::FolderWriteFailure(dir.filePath(QStringLiteral("missing"))).isEmpty());
    EXPECT_TRUE(pv::FolderWriteFailure(dir.path()).isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("not-a-folder")})
        << "the check leaves nothing behind";
}

} // namespace
