// The board of open stickers without a main form: what its commands announce,
// its saving through a writer, and its end.
#include "sticker/StickerBoard.h"
#include "support/ProgramStateGuard.h"

#include "core/Collection.h"
#include "core/Globals.h"
#include "core/NoteStoreWriter.h"
#include "sticker/StickForm.h"
#include "sticker/WindowEffects.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives a StickerBoard built straight from settings and paths, and checks what it signals, writes
// and destroys. Notes enter through RestoreSticker with the board's own context, so a test works
// on real sticker windows without a main form. Spies are made after the notes a test needs, so
// what they count comes from the command under test. The globals for the ini path and the data
// folder point into a temporary directory before a test body runs.
class Board : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp, and gtest then skips the test body, so no test runs
        // with paths built from an invalid directory.
        ASSERT_TRUE(dir.isValid());
        IniPath = dir.filePath(QStringLiteral("sticker.ini"));
        UserDataFolder = dir.path() + QLatin1Char('/');
        // Members are built before SetUp runs, so the board was constructed while paths still had
        // its default value; this assigns into that same object.
        paths = pv::AppPaths::Chosen();
        // The tests read isVisible() and the counts right after a command, without running an
        // event loop in which an animation could finish.
        pv::SetAnimationsEnabled(false);
    }

    // Status 0 gives a shown note and 1 a hidden one. The window belongs to the board's list;
    // callers must not delete it, and ReleaseAll does.
    TfrmStick *Make(const QString &text, int visibleStatus = 0)
    {
        pv::NoteRecord record;
        record.Note = text;
        record.VisibleStatus = visibleStatus;
        return RestoreSticker(board.Context(), record);
    }

    // Members are destroyed in reverse order: the board goes first, while its settings, paths and
    // folder still exist, and the guard goes last.
    pv::test::ProgramStateGuard state;
    QTemporaryDir dir;
    TSettingsRec settings;
    pv::AppPaths paths;
    pv::StickerBoard board{settings, paths};
};

// How often each announcement came while it lived.
struct Announcements
{
    // The spies connect here, so signals sent earlier are not counted; make the notes first and
    // this afterwards.
    explicit Announcements(pv::StickerBoard &board)
        : changed(&board, &pv::StickerBoard::notesChanged)
        , visibility(&board, &pv::StickerBoard::visibilityChanged)
        , raised(&board, &pv::StickerBoard::notesRaised)
        , touched(&board, &pv::StickerBoard::notesTouched)
    {
    }
    QSignalSpy changed;
    QSignalSpy visibility;
    QSignalSpy raised;
    QSignalSpy touched;
};

// Calls back for each sticker window as it is shown.
class ShowRecorder : public QObject
{
public:
    explicit ShowRecorder(std::function<void(TfrmStick *)> onShow)
        : m_onShow(std::move(onShow))
    {
        // A filter on the application object sees the events of windows made later too, which a
        // filter on single stickers could not.
        qApp->installEventFilter(this);
    }
    ~ShowRecorder() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Child widgets get Show events as well; the cast lets through sticker windows alone.
        if (event->type() == QEvent::Show)
            if (auto *sticker = qobject_cast<TfrmStick *>(watched))
                m_onShow(sticker);
        // False passes the event on, so recording does not change how the window is shown.
        return false;
    }

private:
    std::function<void(TfrmStick *)> m_onShow;
};

TEST_F(Board, BulkCommandsAnnounceOnceAfterTheirLoop)
{
    Make(QStringLiteral("a"), 1);
    Make(QStringLiteral("b"), 1);
    Make(QStringLiteral("c"), 0);
    ASSERT_EQ(board.StickerList().size(), 3);
    // Two notes were made with status 1 and one with 0, hence 1 shown and 2 hidden.
    EXPECT_EQ(board.ShownCount(), 1);
    EXPECT_EQ(board.HiddenCount(), 2);

    {
        const Announcements said(board);
        board.ShowHiddenNotes();
        EXPECT_EQ(board.ShownCount(), 3);
        // Each sticker shown still counts for the store; the hint and the list once.
        EXPECT_GE(said.touched.count(), 2);
        EXPECT_EQ(said.visibility.count(), 1);
        EXPECT_EQ(said.changed.count(), 1);
        EXPECT_EQ(said.raised.count(), 1);
    }
    {
        // New spies start at zero, so the hide is counted apart from the show before it.
        const Announcements said(board);
        board.HideAllNotes();
        EXPECT_EQ(board.HiddenCount(), 3);
        EXPECT_EQ(said.visibility.count(), 1);
        EXPECT_EQ(said.changed.count(), 1);
        EXPECT_EQ(said.raised.count(), 0);
    }
    EXPECT_EQ(board.TrayHint(), pv::BuildTrayHint(ProductTitle(), 0, 3, false));
}

TEST_F(Board, ASingleStickerHiddenAnnouncesTheHintAndTheStore)
{
    TfrmStick *sticker = Make(QStringLiteral("a"));
    const Announcements said(board);
    sticker->SetVisibleStatus(1);
    EXPECT_FALSE(sticker->isVisible());
    // A lower bound, unlike the bulk test: one sticker changing by itself may repeat an
    // announcement.
    EXPECT_GE(said.visibility.count(), 1);
    EXPECT_GE(said.touched.count(), 1);
}

TEST_F(Board, SaveWritesThroughTheWriterAndAnnouncesTheOutcome)
{
    struct Case
    {
        const char *name;
        bool writer;
        bool writable;
        bool saved;
    };
    const Case cases[] = {
        {"written", true, true, true},
        {"the folder is gone", true, false, false},
        {"no writer", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // The subfolder "missing" is not created, so the write fails without any change to file
        // permissions.
        const QString file = c.writable ? folder.filePath(QStringLiteral("sticker.ini"))
                                        : folder.filePath(QStringLiteral("missing/sticker.ini"));
        TSettingsRec ownSettings;
        // Each case has a board of its own, so neither the writer nor the note carries over to the
        // next.
        pv::StickerBoard own(ownSettings, paths);
        pv::NoteStoreWriter writer(file);
        if (c.writer)
            own.SetStoreWriter(&writer);
        pv::NoteRecord record;
        record.Note = QStringLiteral("kept");
        RestoreSticker(own.Context(), record);
        QList<QList<pv::StoredNote>> saved;
        QObject::connect(&own, &pv::StickerBoard::notesSaved,
                         [&saved](const QList<pv::StoredNote> &notes) { saved.append(notes); });
        QSignalSpy failed(&own, &pv::StickerBoard::saveFailed);
        QSignalSpy idle(&own, &pv::StickerBoard::idle);

        EXPECT_EQ(own.SaveNotes(false), c.saved);
        // The outcome is final when SaveNotes returns, which lets the signals be counted without
        // waiting.
        EXPECT_FALSE(own.IsSaving());
        ASSERT_EQ(saved.size(), c.saved ? 1 : 0);
        if (c.saved) {
            ASSERT_EQ(saved[0].size(), 1);
            EXPECT_EQ(saved[0][0].Note, QStringLiteral("kept"));
            // Reading the file back shows that the note reached the disk and not just the signal.
            EXPECT_EQ(pv::LoadNoteStore(file).size(), 1);
        }
        // A failed write is said; a save that could not start says nothing.
        EXPECT_EQ(failed.count(), c.writer && !c.saved ? 1 : 0);
        // A write that was tried ends in one idle whether it succeeded or failed; without a writer
        // there is none.
        EXPECT_EQ(idle.count(), c.writer ? 1 : 0);
        // Nothing closes on a save without closeAll.
        EXPECT_EQ(own.StickerList().size(), 1);
    }
}

// Shown as each was made, every pause in the load painted the notes so far,
// most of them soon covered: they are shown together, in store order.
TEST_F(Board, LoadShowsTheNotesTogetherInStoreOrderOnceAllAreMade)
{
    const QString store = dir.filePath(QStringLiteral("notes.ini"));
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four notes, of which Note1 has status 1, so three Show events are expected.
    file.write("[Configuration]\nwincount=4\n[Winlist]\nNote0=first\nNote1=hidden\nVisibleStatus1=1\n"
               "Note2=third\nNote3=fourth\n");
    file.close();

    // Which note each Show event was for, and how many notes were made by then.
    struct Shown
    {
        QString note;
        qsizetype made;
    };
    QList<Shown> shown;
    // The list size is read at the moment of the Show event. Were notes shown as they were made,
    // it would be 1, 3 and 4 instead of 4 each time.
    ShowRecorder recorder([&](TfrmStick *sticker) { shown.append({sticker->Note(), board.StickerList().size()}); });
    board.LoadNotes(store);

    ASSERT_EQ(board.StickerList().size(), 4);
    ASSERT_EQ(shown.size(), 3);
    const QStringList order = {QStringLiteral("first"), QStringLiteral("third"), QStringLiteral("fourth")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].note, order[i]);
        EXPECT_EQ(shown[i].made, 4) << "shown before every note was made";
    }
    EXPECT_EQ(board.ShownCount(), 3);
    // The hidden note keeps its place in the list, at index 1.
    EXPECT_FALSE(board.StickerList()[1]->isVisible());
}

TEST_F(Board, ReleaseDeletesTheStickersInSilence)
{
    // A QPointer turns null when its object is deleted, so the checks below prove the windows are
    // gone on return, not merely due for deletion.
    QPointer<TfrmStick> a = Make(QStringLiteral("a"));
    QPointer<TfrmStick> b = Make(QStringLiteral("b"));
    a->SoundFile = QStringLiteral("ring.wav"); // a sticker with a sound stops it as it goes
    const Announcements said(board);
    QSignalSpy stop(&board, &pv::StickerBoard::soundStopRequested);
    board.ReleaseAll();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(board.StickerList().isEmpty());
    // Counts cannot be negative, so a sum of zero means that each of the three is zero.
    EXPECT_EQ(said.changed.count() + said.visibility.count() + said.touched.count(), 0);
    EXPECT_EQ(stop.count(), 0);
}

TEST_F(Board, FindsByIdAndHidesTowardsTheTray)
{
    TfrmStick *a = Make(QStringLiteral("a"));
    TfrmStick *b = Make(QStringLiteral("b"));
    // With equal IDs the lookup below could return the wrong sticker and prove nothing.
    ASSERT_NE(a->ID, b->ID);
    EXPECT_EQ(board.FindStickerByID(b->ID), b);
    EXPECT_EQ(board.FindStickerByID(QStringLiteral("none")), nullptr);

    const Announcements said(board);
    board.HideNoteToTray(a);
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(said.visibility.count(), 1);
    EXPECT_EQ(said.changed.count(), 1);
    // Already hidden: nothing more.
    board.HideNoteToTray(a);
    // The 1 is still the one from the first call.
    EXPECT_EQ(said.visibility.count(), 1);
}

} // namespace
