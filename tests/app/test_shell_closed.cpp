// Closed notes in the program: a note the user closes is kept with its files
// and comes back from the manager and the tray menu as it was; the notes put
// away at exit are not kept, nor anything with AutoSave off; start-up purges.
#include "ShellTestSupport.h"

#include "core/Attachments.h"
#include "core/ClosedNotes.h"
#include "core/DateTime.h"
#include "manager/ManagerWindow.h"

#include <QMenu>
#include <QPointer>
#include <QTreeWidget>

#include <algorithm>

using namespace pv::test;

namespace {

// Each test drives a real TfrmStickerMain through its buttons, menus and close calls. It then
// reads the outcome from disk: Kept() lists the closed folder, Store() the saved notes, and the
// attachment folder shows whether the files moved. A closed sticker is gone only once
// DeleteLaterNow() has run, so that call stands between a close and the checks on it.
class ShellClosed : public ShellTest
{
protected:
    // Runs even when a failed ASSERT has left the test body early, so a manager window opened
    // there is closed before the base class tears down.
    void TearDown() override
    {
        CloseManager();
        ShellTest::TearDown();
    }

    // UserDataFolder is joined without a separator and so must end in one. The result does not end
    // in one, which is why callers add the '/' before an entry name.
    static QString ClosedFolder() { return UserDataFolder + QStringLiteral("closed"); }
    // Makes a new ClosedNotes on the folder at each call instead of asking the form, so the checks
    // do not lean on the form's own object.
    static QList<pv::ClosedNote> Kept() { return pv::ClosedNotes(ClosedFolder()).List(); }

    // A note with an alarm to come, a place and colour of its own and two
    // attached files; closing it asks nothing.
    static TfrmStick *NoteWithEverything(TfrmStickerMain &form, const QString &text)
    {
        TAlarmRecord alarm;
        alarm.AlarmEnabled = true;
        // Three days ahead keeps the alarm pending for the whole run, and a whole second survives
        // storing, since the store keeps no fractions.
        alarm.AlarmTime = EncodeDateTime(QDate::currentDate().addDays(3), QTime(9, 30, 0));
        alarm.NoticeCount = 2;
        alarm.PlaySound = true;
        alarm.SoundFile = QStringLiteral("/usr/share/sounds/ring.wav");
        TfrmStick *sticker = Restore(text, 140, 90, 0, 1, 1, alarm);
        sticker->SetColorIndex(135);
        // The folder is named after the ID, so it can be worked out only once the sticker exists.
        const QString folder = pv::AttachmentFolder(sticker->ID);
        EXPECT_TRUE(QDir().mkpath(folder));
        WriteFile(folder + QStringLiteral("plan.pdf"), "packed plan");
        WriteFile(folder + QStringLiteral("list.txt"), "packed list");
        // The files were written straight to disk, so the note has to be told their names as well.
        sticker->AttachmentNames = QStringList{QStringLiteral("list.txt"), QStringLiteral("plan.pdf")};
        // These switches belong to the form's settings, so the form must exist before this helper
        // is called. With either one on, the close would stop at a question.
        form.Settings.CloseNoteWithAlarm = false;
        form.Settings.CloseNoteWithAttach = false;
        return sticker;
    }
};

TEST_F(ShellClosed, ANoteClosedWithItsButtonComesBackFromTheManagerWithTextAndFiles)
{
    TfrmStickerMain form;
    // The text holds what a careless round trip would change: a typed "^^", which is also how the
    // store writes a line break, a real line break, and a blank at the end.
    QPointer<TfrmStick> sticker = NoteWithEverything(form, QStringLiteral("Call Anna ^^\nabout the plan "));
    // Taken now because the close destroys the sticker; the restored note is compared with this
    // copy.
    const pv::NoteRecord before = sticker->Record();
    const QString folder = pv::AttachmentFolder(before.ID);
    Restore(QStringLiteral("another note"));

    // The comma operator shows the manager first and then yields its window, so the pointer can be
    // set in one statement.
    TfrmManager *manager = (form.ShowManager(), OpenManagerWindow());
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->miRestoreClosed->isEnabled()) << "nothing closed yet";

    QTest::mouseClick(sticker->btnClose, Qt::LeftButton, {}, QPoint(8, 8)); // the ✕
    DeleteLaterNow();
    ASSERT_TRUE(sticker.isNull()) << "the close is still one step";
    // The files have left the attachment folder and are listed in the closed entry instead.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(form.Board().StickerList().size(), 1);
    ASSERT_EQ(Kept().size(), 1);
    EXPECT_EQ(Kept().first().Files, (QStringList{QStringLiteral("list.txt"), QStringLiteral("plan.pdf")}));
    ASSERT_TRUE(form.SaveNotes(false));
    EXPECT_EQ(Store().ReadInteger("Configuration", "wincount", -1), 1) << "the closed note is out of the store";

    // The manager has been open since before the close, so the item has to follow the change
    // without the window being opened again.
    EXPECT_TRUE(manager->miRestoreClosed->isEnabled());
    EXPECT_EQ(manager->miRestoreClosed->shortcut().toString(), "Ctrl+Shift+T");
    manager->miRestoreClosed->trigger();

    ASSERT_EQ(form.Board().StickerList().size(), 2);
    // A restored note is appended to the board's list, so it is the last one and not back at its
    // old index.
    TfrmStick *back = form.Board().StickerList().last();
    EXPECT_EQ(back->Record(), before) << "text, place, colour, alarm and ID as they were";
    EXPECT_TRUE(back->isVisible());
    ASSERT_TRUE(back->AttachmentNames.has_value());
    EXPECT_EQ(*back->AttachmentNames, (QStringList{QStringLiteral("list.txt"), QStringLiteral("plan.pdf")}));
    // The path worked out before the close still holds, because nobody took the ID meanwhile and
    // the note got it back.
    EXPECT_EQ(ReadFile(folder + QStringLiteral("plan.pdf")), "packed plan");
    EXPECT_EQ(ReadFile(folder + QStringLiteral("list.txt")), "packed list");
    // Restoring takes the entry out of the closed folder, so the same note cannot be brought back
    // twice.
    EXPECT_TRUE(Kept().isEmpty());
    EXPECT_EQ(manager->ListView1->topLevelItemCount(), 2) << "the manager lists it again";
    EXPECT_FALSE(manager->miRestoreClosed->isEnabled());

    // It is an ordinary note again: saved, and closed again it is kept again.
    ASSERT_TRUE(form.SaveNotes(false));
    EXPECT_EQ(Store().ReadInteger("Configuration", "wincount", -1), 2);
    back->close();
    DeleteLaterNow();
    EXPECT_EQ(Kept().size(), 1);
}

TEST_F(ShellClosed, TheRecentlyClosedMenusBringBackTheChosenNote)
{
    TfrmStickerMain form;
    for (const char *text : {"first & oldest", "second", "third"}) {
        // The deletes run after each close, so the three notes are closed strictly one after the
        // other and the expected order is fixed.
        Restore(QString::fromLatin1(text))->close();
        DeleteLaterNow();
    }
    ASSERT_TRUE(form.Board().StickerList().isEmpty());

    // Emitting aboutToShow stands in for opening the menu: it brings the items up to date without
    // a popup that would wait for the user.
    emit form.Tray().Menu()->aboutToShow();
    EXPECT_TRUE(form.Tray().Menu()->miRestoreClosed->isEnabled());
    EXPECT_TRUE(form.Tray().Menu()->miRecentlyClosed->menuAction()->isEnabled());
    emit form.Tray().Menu()->miRecentlyClosed->aboutToShow();
    QStringList captions;
    // Only the caption before the first tab is compared; section() with 0, 0 returns the whole
    // text when there is no tab.
    for (QAction *a : form.Tray().Menu()->miRecentlyClosed->actions())
        captions << a->text().section(QLatin1Char('\t'), 0, 0);
    // Qt reads a single '&' in a menu text as a mnemonic, so the note's "&" has to appear doubled.
    EXPECT_EQ(captions, QStringList({"third", "second", "first && oldest"})) << "newest first";

    // The manager's list is the same, and its items restore too.
    TfrmManager *manager = (form.ShowManager(), OpenManagerWindow());
    emit manager->miRecentlyClosed->aboutToShow();
    ASSERT_EQ(manager->miRecentlyClosed->actions().size(), 3);
    // The list is newest first, so index 1 of third, second, first is "second".
    manager->miRecentlyClosed->actions().at(1)->trigger();
    ASSERT_EQ(form.Board().StickerList().size(), 1);
    EXPECT_EQ(form.Board().StickerList().first()->Note(), "second");

    form.Tray().Menu()->miRestoreClosed->trigger(); // the newest left
    ASSERT_EQ(form.Board().StickerList().size(), 2);
    EXPECT_EQ(form.Board().StickerList().last()->Note(), "third");
    // The submenu was filled with three notes and not shown again. Index 2 is still "first &
    // oldest", although that note is now the only one closed, so an item must stand for its note
    // and not for a position.
    form.Tray().Menu()->miRecentlyClosed->actions().at(2)->trigger(); // a menu filled before is still right
    ASSERT_EQ(form.Board().StickerList().size(), 3);
    EXPECT_EQ(form.Board().StickerList().last()->Note(), "first & oldest");

    emit form.Tray().Menu()->aboutToShow();
    EXPECT_FALSE(form.Tray().Menu()->miRestoreClosed->isEnabled());
    EXPECT_FALSE(form.Tray().Menu()->miRecentlyClosed->menuAction()->isEnabled());
}

// Which ends of a note keep it: the user's closes do, the program's end does not.
TEST_F(ShellClosed, UserClosesKeepTheNoteTheProgramsEndDoesNot)
{
    enum class How { Key, Manager, CloseAll, Exit, AutoSaveOff };
    struct Case
    {
        const char *name;
        How how;
        int kept;
        bool filesStay; // where they were
    };
    // Close All keeps two because both notes are closed; the single closes keep one. Exit leaves
    // the files in the attachment folder, while with AutoSave off the note is not kept and its
    // files go too.
    const Case cases[] = {
        {"Ctrl+Del", How::Key, 1, false},
        {"the manager's Close", How::Manager, 1, false},
        {"Close All", How::CloseAll, 2, false},
        {"Exit", How::Exit, 0, true},
        {"AutoSave off", How::AutoSaveOff, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoveStore();
        // Both questions are switched off, as nobody would answer them. The kept counts are exact,
        // so a case must not start with notes closed in the one before.
        WriteFile(IniPath, "[Configuration]\nExitProc=0\nCloseAllNotesConfirm=0\n");
        auto form = std::make_unique<TfrmStickerMain>();
        QPointer<TfrmStick> sticker = NoteWithEverything(*form, QStringLiteral("important"));
        const QString folder = pv::AttachmentFolder(sticker->ID);
        Restore(QStringLiteral("second note"));
        switch (c.how) {
        case How::Key:
            sticker->activateWindow();
            QTest::keyClick(sticker, Qt::Key_Delete, Qt::ControlModifier);
            break;
        case How::Manager: {
            TfrmManager *manager = (form->ShowManager(), OpenManagerWindow());
            manager->SelectRow(0);
            // Makes sure that row 0 is the note with the files and not the second one before it is
            // closed.
            ASSERT_EQ(manager->SelectedSticker(), sticker.data());
            manager->miClose->trigger();
            break;
        }
        case How::CloseAll:
            form->Tray().Menu()->miCloseAll->trigger();
            break;
        case How::Exit:
            form->Tray().Menu()->Exit1->trigger();
            break;
        case How::AutoSaveOff:
            // Switched off only now, so that the close itself is what meets the setting.
            form->Settings.AutoSave = false;
            sticker->close();
            break;
        }
        DeleteLaterNow();
        EXPECT_TRUE(sticker.isNull());
        EXPECT_EQ(Kept().size(), c.kept);
        EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("plan.pdf")), c.filesStay);
        const QList<pv::ClosedNote> kept = Kept();
        // Looked up by its text, because after Close All there are two entries and their order
        // does not matter here.
        const auto important = std::find_if(kept.begin(), kept.end(), [](const pv::ClosedNote &n) {
            return n.Record.Note == QStringLiteral("important");
        });
        EXPECT_EQ(important != kept.end(), c.kept > 0);
        if (important != kept.end()) {
            EXPECT_EQ(important->Files.size(), 2);
        }
        CloseManager();
        // The form is destroyed inside the loop so that the next case starts with a program of its
        // own.
        form.reset();
        DeleteLaterNow();
        QDir(folder).removeRecursively();
    }
}

// A folder whose files were all deleted from the attachments window is left
// behind by nothing: it would keep the ID taken for good.
TEST_F(ShellClosed, AnEmptyAttachmentFolderGoesWithTheKeptNote)
{
    TfrmStickerMain form;
    QPointer<TfrmStick> sticker = Restore(QStringLiteral("text, no files left"));
    const QString folder = pv::AttachmentFolder(sticker->ID);
    ASSERT_TRUE(QDir().mkpath(folder));
    sticker->close();
    DeleteLaterNow();
    ASSERT_TRUE(sticker.isNull());
    ASSERT_EQ(Kept().size(), 1);
    // A note without files is still kept; only its file list is empty.
    EXPECT_TRUE(Kept().first().Files.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ShellClosed, AnIdTakenMeanwhileGivesTheRestoredNoteAFreshOneWithItsFiles)
{
    TfrmStickerMain form;
    TfrmStick *sticker = NoteWithEverything(form, QStringLiteral("mine"));
    // Copied because the sticker is destroyed by the close below, and its pointer must not be used
    // after that.
    const QString id = sticker->ID;
    sticker->close();
    DeleteLaterNow();
    // A new note made since took the same ID and has files of its own.
    TfrmStick *other = RestoreSticker(Stickers(), {.Note = QStringLiteral("other"), .ID = id});
    ASSERT_TRUE(QDir().mkpath(pv::AttachmentFolder(id)));
    WriteFile(pv::AttachmentFolder(id) + QStringLiteral("other.txt"), "theirs");

    TfrmStick *back = form.Board().RestoreClosedNote();
    ASSERT_NE(back, nullptr);
    // The ID is taken by the other note, so the restored one gets the same ID with "_2" added, and
    // its files go to the folder of that new ID.
    EXPECT_EQ(back->ID, id + QStringLiteral("_2"));
    EXPECT_EQ(other->ID, id);
    EXPECT_EQ(ReadFile(pv::AttachmentFolder(back->ID) + QStringLiteral("plan.pdf")), "packed plan");
    EXPECT_FALSE(QFileInfo::exists(pv::AttachmentFolder(id) + QStringLiteral("plan.pdf")));
    EXPECT_EQ(ReadFile(pv::AttachmentFolder(id) + QStringLiteral("other.txt")), "theirs");
    QDir(pv::AttachmentFolder(id)).removeRecursively();
    QDir(pv::AttachmentFolder(back->ID)).removeRecursively();
}

TEST_F(ShellClosed, StartUpPurgesBeyondAHundredOlderThanThirtyDays)
{
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-40);
    for (int i = 0; i < pv::ClosedNotes::KeepCount + 5; ++i) {
        // The entry name is the closing time in milliseconds, padded to 13 digits, so that names
        // sort by time. Each step of i makes the entry one second older, a number smaller by 1000.
        const QString entry = QStringLiteral("%1-000").arg(old.addSecs(-i).toMSecsSinceEpoch(), 13, 10, QLatin1Char('0'));
        ASSERT_TRUE(QDir().mkpath(ClosedFolder() + QLatin1Char('/') + entry));
        WriteFile(ClosedFolder() + QLatin1Char('/') + entry + QStringLiteral("/note.ini"),
                  "[Closed]\nClosedAt=" + old.addSecs(-i).toString(Qt::ISODateWithMs).toUtf8()
                      + "\n[Configuration]\nwincount=1\n[Winlist]\nNote0=old " + QByteArray::number(i) + "\n");
    }
    // Listing alone purges nothing: all the entries are there until the form is made.
    ASSERT_EQ(Kept().size(), pv::ClosedNotes::KeepCount + 5);
    TfrmStickerMain form;
    EXPECT_EQ(Kept().size(), pv::ClosedNotes::KeepCount);
    // With KeepCount at 100, the entries 0 to 99 stay and 100 to 104 go. All are 40 days old, so
    // age alone does not remove a note.
    EXPECT_EQ(Kept().last().Record.Note, "old 99") << "the oldest went";
    emit form.Tray().Menu()->aboutToShow();
    EXPECT_TRUE(form.Tray().Menu()->miRestoreClosed->isEnabled());
}

} // namespace
