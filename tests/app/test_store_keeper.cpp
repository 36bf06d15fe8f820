// Saving as the user goes: a change reaches sticker.ini without an exit, a
// burst is one write, a failed write is said once and tried again, the text
// being typed is kept, and nothing is written with AutoSave off.
#include "ShellTestSupport.h"

#include "app/StoreKeeper.h"
#include "core/NoteStore.h"
#include "core/NoteStoreWriter.h"

#include <QSignalSpy>

using namespace pv::test;

namespace {

class StoreKeeperTest : public ShellTest
{
protected:
    static QList<pv::StoredNote> OnDisk() { return pv::LoadNoteStore(IniPath); }

    // Waits for what the program does on its own (the keeper's timer, the writer's thread).
    static bool StoreHolds(const QStringList &texts)
    {
        return QTest::qWaitFor(
            [&] {
                QStringList stored;
                for (const pv::StoredNote &note : OnDisk())
                    stored << note.Note;
                return stored == texts;
            },
            10000);
    }

    // The keeper's next look, run now instead of on its timer, and whatever it
    // handed to the writer on disk and answered: after this, anything the
    // look would write has been written.
    static void LookNow(TfrmStickerMain &form)
    {
        form.StoreKeeper()->CheckNow();
        form.findChild<pv::NoteStoreWriter *>()->WaitUntilIdle();
        QCoreApplication::sendPostedEvents();
    }
};

TEST_F(StoreKeeperTest, EveryKindOfChangeReachesTheStoreWithoutAnExit)
{
    TfrmStickerMain form;
    ASSERT_NE(form.StoreKeeper(), nullptr);
    form.StoreKeeper()->SetDelays(20, 50);

    // A note made and typed into.
    TfrmStick *note = Restore(QStringLiteral("first"), 40, 50);
    ASSERT_TRUE(StoreHolds({QStringLiteral("first")}));

    struct Step {
        const char *what;
        std::function<void()> change;
        std::function<bool(const pv::StoredNote &)> stored;
    };
    const Step steps[] = {
        {"text", [&] { note->SetNote(QStringLiteral("second")); },
         [](const pv::StoredNote &n) { return n.Note == QLatin1String("second"); }},
        {"place", [&] { note->move(300, 200); }, [](const pv::StoredNote &n) { return n.Left == 300 && n.Top == 200; }},
        {"rolled", [&] { note->SetFormStatus(2); }, [](const pv::StoredNote &n) { return n.FormStatus == 2; }},
        {"colour", [&] { note->SetColorIndex(120); }, [](const pv::StoredNote &n) { return n.ColorIndex == 120; }},
        {"translucency", [&] { note->SetAlphaBlend(false); }, [](const pv::StoredNote &n) { return !n.AlphaBlend; }},
        {"hidden", [&] { note->SetVisibleStatus(1); }, [](const pv::StoredNote &n) { return n.VisibleStatus == 1; }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // What the program calls after its commands; input does the same.
        form.StoreKeeper()->Touch();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<pv::StoredNote> notes = OnDisk();
                return notes.size() == 1 && step.stored(notes[0]);
            },
            10000));
    }

    // Closed: gone from the store.
    note->close();
    DeleteLaterNow();
    EXPECT_TRUE(StoreHolds({}));
}

TEST_F(StoreKeeperTest, TextBeingTypedIsKeptBeforeEnter)
{
    TfrmStickerMain form;
    form.StoreKeeper()->SetDelays(20, 50);
    TfrmStick *note = Restore(QStringLiteral("before"));
    note->show();
    note->SetEditState(1);
    ASSERT_NE(note->Memo1, nullptr);
    note->Memo1->setFocus();
    QTest::keyClicks(note->Memo1, QStringLiteral(" and more"));
    EXPECT_TRUE(StoreHolds({QStringLiteral("before and more")}));
}

TEST_F(StoreKeeperTest, ABurstOfChangesIsOneWrite)
{
    TfrmStickerMain form;
    form.StoreKeeper()->SetDelays(50, 50);
    TfrmStick *note = Restore(QStringLiteral("start"));
    ASSERT_TRUE(StoreHolds({QStringLiteral("start")}));
    QSignalSpy writes(form.findChild<pv::NoteStoreWriter *>(), &pv::NoteStoreWriter::written);
    // Without the event loop in between, as when keys come faster than the delay.
    for (int i = 0; i < 50; ++i) {
        note->SetNote(QStringLiteral("typed %1").arg(i));
        form.StoreKeeper()->Touch();
    }
    ASSERT_TRUE(StoreHolds({QStringLiteral("typed 49")}));
    // The follow-up look finds nothing new to write.
    LookNow(form);
    EXPECT_EQ(writes.count(), 1);
}

TEST_F(StoreKeeperTest, FailedWriteIsSaidOnceKeepsTheOldStoreAndIsTriedAgain)
{
    TfrmStickerMain form;
    QStringList errors;
    form.ErrorBox = [&](const QString &message) { errors << message; };
    form.StoreKeeper()->SetDelays(20, 100);
    TfrmStick *note = Restore(QStringLiteral("kept"));
    ASSERT_TRUE(StoreHolds({QStringLiteral("kept")}));
    const QByteArray before = ReadFile(IniPath);

    {
        // Too small for the new text: every write fails, as on a full disk.
        FileSizeLimit full(qint64(before.size()) + 16);
        ASSERT_TRUE(full.Active());
        note->SetNote(QString(600, u'y'));
        form.StoreKeeper()->Touch();
        QSignalSpy writes(form.findChild<pv::NoteStoreWriter *>(), &pv::NoteStoreWriter::written);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.StoreKeeper()->IsFailing(); }, 10000));
        // Several retries, one message.
        ASSERT_TRUE(QTest::qWaitFor([&] { return writes.count() >= 3; }, 10000));
        EXPECT_EQ(ReadFile(IniPath), before) << "the old store must stay whole";
    }
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Unable to write to " + IniPath + "\n")) << errors[0].toStdString();
    EXPECT_GT(errors[0].count(u'\n'), 1) << "the system's reason follows the file";

    // Space again: the retry writes without another change. The file is
    // whole before the writer's result reaches the keeper: wait for both.
    EXPECT_TRUE(StoreHolds({QString(600, u'y')}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.StoreKeeper()->IsFailing(); }, 10000));
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(StoreKeeperTest, NothingIsStoredWithAutoSaveOff)
{
    WriteFile(IniPath, "[Configuration]\nAutoSave=0\n");
    const QByteArray before = ReadFile(IniPath);
    TfrmStickerMain form;
    ASSERT_FALSE(form.Settings.AutoSave);
    form.StoreKeeper()->SetDelays(10, 10);
    Restore(QStringLiteral("not kept"));
    form.StoreKeeper()->Touch();
    LookNow(form);
    EXPECT_EQ(ReadFile(IniPath), before);
}

TEST_F(StoreKeeperTest, SaveAtExitIsNotUndoneByALateBackgroundWrite)
{
    auto form = std::make_unique<TfrmStickerMain>();
    form->StoreKeeper()->SetDelays(0, 50);
    TfrmStick *note = Restore(QStringLiteral("old"));
    form->StoreKeeper()->CheckNow(); // handed to the writer's thread
    note->SetNote(QStringLiteral("last"));
    ASSERT_TRUE(form->SaveNotes(false));
    form.reset(); // waits for the writer
    EXPECT_EQ(OnDisk().size(), 1);
    EXPECT_EQ(OnDisk().value(0).Note, QStringLiteral("last"));
}

} // namespace

namespace {

// A start that changes nothing leaves the store's bytes alone.
TEST_F(StoreKeeperTest, StartWithoutAChangeDoesNotRewriteTheStore)
{
    WriteFile(IniPath, "[Configuration]\nwincount=1\n[Winlist]\nNote0=as it was\nLeft0=40\nTop0=50\n");
    const QByteArray before = ReadFile(IniPath);
    TfrmStickerMain form;
    ASSERT_EQ(form.Board().StickerList().size(), 1);
    form.StoreKeeper()->SetDelays(10, 10);
    form.StoreKeeper()->Touch();
    LookNow(form);
    EXPECT_EQ(ReadFile(IniPath), before);
}

} // namespace
