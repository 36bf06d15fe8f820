// Saves that must not lose the store. A sticker.ini that exists but cannot be
// read loads as empty; saving over it would replace every note and setting
// with the little written since, so every save refuses and the file stays as
// it was. A write that fails half-way (full disk) leaves the old file. The
// ways to cause these here also work for root: a folder or a pipe at the
// path, a process that cannot open one more file, a file size limit.
#include "ShellTestSupport.h"

#include "core/NoteStore.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <sys/stat.h>

using namespace pv::test;

namespace {

class UnreadableStore : public ShellTest
{
};

using FullDisk = UnreadableStore;

// A store small enough to sit in a write buffer fails only when the buffer
// is flushed; that failure must still stop the save.
TEST_F(FullDisk, SmallAndLargeStoresAreNotCommittedHalfWritten)
{
    for (const int notes : {1, 20, 2000}) {
        SCOPED_TRACE(notes);
        const QByteArray old = "[Configuration]\nwincount=1\n[Winlist]\nNote0=old\n";
        WriteFile(IniPath, old);
        IniFile ini(IniPath);
        for (int i = 0; i < notes; ++i)
            ini.WriteString("Winlist", QStringLiteral("Note%1").arg(i), QString(100, u'n'));
        bool saved = true;
        {
            FileSizeLimit full(old.size() + 10);
            ASSERT_TRUE(full.Active());
            saved = ini.Save();
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(ReadFile(IniPath), old);
        EXPECT_EQ(QDir(UserDataFolder).entryList(QDir::Files), QStringList{"sticker.ini"});
    }
}

const QByteArray OldStore = "[Configuration]\nExitProc=0\nwincount=1\n[Winlist]\nNote0=precious\n";

TEST_F(UnreadableStore, FileThatCannotBeOpenedIsNeverReplaced)
{
    WriteFile(IniPath, OldStore);
    std::optional<IniFile> ini;
    {
        NoFreeDescriptors none;
        ASSERT_TRUE(none.Active());
        ini.emplace(IniPath);
    }
    EXPECT_TRUE(ini->LoadFailed());
    EXPECT_FALSE(ini->SectionExists("Winlist")) << "nothing could be read";
    ini->WriteBool("Configuration", "CloseAllNotesConfirm", false);
    QString error;
    EXPECT_FALSE(ini->Save(&error));
    EXPECT_EQ(error, "Unable to write to " + IniPath);
    EXPECT_EQ(ReadFile(IniPath), OldStore);

    // A readable file saves as always.
    IniFile readable(IniPath);
    EXPECT_FALSE(readable.LoadFailed());
    readable.WriteBool("Configuration", "CloseAllNotesConfirm", false);
    EXPECT_TRUE(readable.Save());
    EXPECT_EQ(IniFile(IniPath).ReadString("Winlist", "Note0", ""), "precious");
}

TEST_F(UnreadableStore, FolderAtThePathIsLeftAlone)
{
    RemoveStore();
    ASSERT_TRUE(QDir().mkpath(IniPath));
    WriteFile(IniPath + "/inside", "x");
    IniFile ini(IniPath);
    EXPECT_TRUE(ini.LoadFailed());
    ini.WriteString("S", "k", "v");
    QString error;
    EXPECT_FALSE(ini.Save(&error));
    EXPECT_EQ(error, "Unable to write to " + IniPath);
    EXPECT_TRUE(QFileInfo(IniPath).isDir());
    EXPECT_EQ(ReadFile(IniPath + "/inside"), "x");
}

TEST_F(UnreadableStore, PipeAtThePathNeitherBlocksNorIsReplaced)
{
    RemoveStore();
    ASSERT_EQ(::mkfifo(QFile::encodeName(IniPath).constData(), 0600), 0);
    IniFile ini(IniPath); // opening a pipe without a writer would wait forever
    EXPECT_TRUE(ini.LoadFailed());
    ini.WriteString("S", "k", "v");
    EXPECT_FALSE(ini.Save());
    struct stat info{};
    ASSERT_EQ(::lstat(QFile::encodeName(IniPath).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(UnreadableStore, MissingFileIsNoFailure)
{
    RemoveStore();
    IniFile ini(IniPath);
    EXPECT_FALSE(ini.LoadFailed());
    ini.WriteString("S", "k", "v");
    EXPECT_TRUE(ini.Save());
}

TEST_F(UnreadableStore, NoteStoreSaveRefusesAndKeepsTheNotes)
{
    WriteFile(IniPath, OldStore);
    bool saved = true;
    QString error;
    {
        NoFreeDescriptors none;
        ASSERT_TRUE(none.Active());
        pv::StoredNote note;
        note.Note = QStringLiteral("new");
        saved = pv::SaveNoteStore(IniPath, {note}, true, &error);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, "Unable to write to " + IniPath);
    EXPECT_EQ(ReadFile(IniPath), OldStore);
}

TEST_F(UnreadableStore, ProgramStartedOverAnUnreadableStoreCannotExitOverIt)
{
    RemoveStore();
    ASSERT_TRUE(QDir().mkpath(IniPath));
    TfrmStickerMain form;
    EXPECT_FALSE(form.FirstRun) << "something is there: no welcome notes over it";
    EXPECT_TRUE(form.Board().StickerList().isEmpty());
    QStringList errors;
    form.ErrorBox = [&](const QString &message) { errors << message; };
    form.Settings.ExitProc = false;
    Restore(QStringLiteral("made since"));
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);
    form.Tray().Menu()->Exit1->trigger();
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(errors, QStringList{"Unable to write to " + IniPath});
    EXPECT_TRUE(QFileInfo(IniPath).isDir());
}

} // namespace
