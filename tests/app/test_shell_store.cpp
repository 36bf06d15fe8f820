// The main form's note store and the orderly end of the program: saving and
// loading the open stickers, AutoSave off, stickers destroyed during a save,
// failed saves that keep the old store, the exit question and the ends that
// skip it (session end, termination signals).
#include "ShellTestSupport.h"

#include "core/Attachments.h"
#include "core/DateTime.h"
#include "core/StickerLayout.h"
#include "sticker/StickerPictures.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QSystemTrayIcon>

using namespace pv::test;

namespace {

// Adds nothing to ShellTest but a suite name and a base for the parameterised suites below. The
// usual path is to make a form, restore stickers into it, call SaveNotes() or one of the ends, and
// then read the result through a fresh Store() or a second form that loads it. SaveNotes(true) is
// the saving that also closes the stickers, SaveNotes(false) leaves them open, and programEnded
// carries the exit status. Events can run while notes are saved or loaded, and several tests use
// that to break in half-way.
class ShellStore : public ShellTest
{
};

// An alarm due in three days that expires a day later, so it is pending during the whole run. Such
// an alarm is what makes a close ask first.
TAlarmRecord PendingAlarm()
{
    TAlarmRecord alarm;
    alarm.AlarmEnabled = true;
    // Whole seconds: the store keeps date-times to the second.
    alarm.AlarmTime = EncodeDateTime(QDate::currentDate().addDays(3), QTime(9, 30, 0));
    alarm.ExpiredTime = EncodeDateTime(QDate::currentDate().addDays(4), QTime(18, 0, 0));
    alarm.NoticeCount = 5;
    alarm.PlaySound = true;
    alarm.SoundFile = QStringLiteral("/usr/share/sounds/ring.wav");
    alarm.BlinkIcon = true;
    alarm.ScreenCenter = true;
    return alarm;
}

TEST_F(ShellStore, EveryStickerComesBackAsItWasSaved)
{
    // Declared outside the block because the records must outlive the first form and its stickers,
    // to be compared with what the second form loads.
    QList<pv::StoredNote> saved;
    {
        TfrmStickerMain form;
        ASSERT_TRUE(form.Board().StickerList().isEmpty());
        Restore(QStringLiteral("first line\nsecond line"), 20, 30);
        TfrmStick *slid = Restore(QStringLiteral("slid"), 300, 40);
        // Slid after it was placed at 300, so the window moves while the place to be stored must
        // not.
        slid->SetPosStatus(2);
        // The status values are not plain flags: a visible status of 1 means hidden, and a form
        // status of 2 means rolled up.
        Restore(QStringLiteral("rolled, hidden, alarm"), 50, 60, /*visible*/ 1, /*form*/ 2, 1, PendingAlarm());
        Restore(QStringLiteral("from afar"), 70, 80, 0, 1, 1, TAlarmRecord(), QStringLiteral("10.0.0.7"),
                QStringLiteral("anna on desk7"));
        TfrmStick *fresh = NewSticker(Stickers(), QPoint(0, 0)); // still new: FormStatus 0
        ASSERT_EQ(fresh->FormStatus, 0);
        fresh->SetNote(QStringLiteral("typed x^^y"));
        ASSERT_EQ(form.Board().StickerList().size(), 5);
        for (TfrmStick *s : form.Board().StickerList())
            saved << s->Record();

        EXPECT_TRUE(form.SaveNotes(false));
        // "Save All" keeps the notes open.
        DeleteLaterNow();
        EXPECT_EQ(form.Board().StickerList().size(), 5);
    }

    const IniFile ini = Store();
    // The keys carry the index of the note in the board's list: Note0 and its companions belong to
    // the first sticker, Note4 to the fifth.
    EXPECT_EQ(ini.ReadString("Configuration", "wincount", ""), "5");
    EXPECT_EQ(ini.ReadString("Winlist", "Note0", ""), "first line^^second line");
    EXPECT_EQ(ini.ReadString("Winlist", "PosStatus1", ""), "2");
    EXPECT_EQ(ini.ReadString("Winlist", "Left1", ""), "300") << "a slid note keeps its place before sliding";
    EXPECT_EQ(ini.ReadString("Winlist", "FormStatus2", ""), "2");
    EXPECT_EQ(ini.ReadString("Winlist", "VisibleStatus2", ""), "1");
    EXPECT_TRUE(ini.ValueExists("Winlist", "AlarmTime2"));
    // Keys for an alarm or a sender are written only for notes that have them, so their absence is
    // checked with ValueExists and not through a default value.
    EXPECT_FALSE(ini.ValueExists("Winlist", "AlarmTime3"));
    EXPECT_EQ(ini.ReadString("Winlist", "RemoteIP3", ""), "10.0.0.7");
    EXPECT_EQ(ini.ReadString("Winlist", "FromUser3", ""), "anna on desk7");
    EXPECT_FALSE(ini.ValueExists("Winlist", "RemoteIP0"));
    EXPECT_EQ(ini.ReadString("Winlist", "FormStatus4", ""), "1") << "a new note is stored as a full one";
    // "^^" typed by hand: older copies read a line break there, this one reads
    // the exact form and shows the text as typed.
    EXPECT_EQ(ini.ReadString("Winlist", "Note4", ""), "typed x^^y");
    EXPECT_EQ(ini.ReadString("Winlist", "NoteText4", ""), "typed x^^y");
    // Note0 holds a real line break only, which "^^" gives back exactly, so the second key is not
    // needed. It is written for Note4, where "^^" was typed.
    EXPECT_FALSE(ini.ValueExists("Winlist", "NoteText0"));

    TfrmStickerMain again;
    ASSERT_EQ(again.Board().StickerList().size(), 5);
    for (int i = 0; i < 5; ++i) {
        // Two fields may differ after loading: a new note's form status 0 comes back as 1, and
        // ExpIndex comes back as 0 without an alarm. Everything else must be equal.
        pv::StoredNote expected = saved[i];
        if (expected.FormStatus == 0)
            expected.FormStatus = 1;
        if (!expected.Alarm.AlarmEnabled)
            expected.ExpIndex = 0; // kept only with an alarm
        EXPECT_EQ(again.Board().StickerList()[i]->Record(), expected) << "note " << i;
    }
    TfrmStick *slid = again.Board().StickerList()[1];
    EXPECT_EQ(slid->PosStatus, 2);
    // The place before sliding has to survive the restart too, or the note could not slide back to
    // it.
    EXPECT_EQ(slid->SavedLeft, 300);
    EXPECT_FALSE(again.Board().StickerList()[2]->isVisible());
    EXPECT_TRUE(again.Board().StickerList()[0]->isVisible());
    // Of the five notes only the rolled one was stored as hidden, which gives 4 and 1.
    EXPECT_EQ(again.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 4\nhidden notes: 1");
}

TEST_F(ShellStore, AutoSaveOffEmptiesTheStoreAndClosesNothing)
{
    {
        // Fills the store with two notes first, so that the later save has something to empty.
        TfrmStickerMain form;
        Restore(QStringLiteral("one"));
        Restore(QStringLiteral("two"));
        ASSERT_TRUE(form.SaveNotes(false));
    }
    TfrmStickerMain form;
    ASSERT_EQ(form.Board().StickerList().size(), 2);
    form.Settings.AutoSave = false;
    QuestionCounter questions;
    // The call asks for the stickers to be closed and reports success, yet with AutoSave off it
    // only clears the stored notes. Closing them here would lose their text.
    EXPECT_TRUE(form.SaveNotes(true));
    DeleteLaterNow();
    EXPECT_EQ(form.Board().StickerList().size(), 2) << "no sticker closes when nothing is stored";
    EXPECT_TRUE(form.Board().StickerList()[0]->isVisible());
    const IniFile ini = Store();
    EXPECT_EQ(ini.ReadString("Configuration", "wincount", ""), "0");
    EXPECT_FALSE(ini.SectionExists("Winlist"));
    EXPECT_EQ(questions.count, 0);
}

TEST_F(ShellStore, StickerDestroyedWhileTheSaveRunsIsLeftOut)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("zero"));
    QPointer<TfrmStick> doomed = Restore(QStringLiteral("one"));
    Restore(QStringLiteral("two"));
    // Runs while the save lets events through after the first note.
    QTimer::singleShot(0, [doomed] { delete doomed.data(); });
    EXPECT_TRUE(form.SaveNotes(false));
    // Nothing else runs events before this line, so a null pointer proves that the timer fired
    // inside the save and not after it.
    EXPECT_TRUE(doomed.isNull());

    const IniFile ini = Store();
    EXPECT_EQ(ini.ReadInteger("Configuration", "wincount", -1), 2);
    EXPECT_EQ(ini.ReadString("Winlist", "Note0", ""), "zero");
    // The notes behind the lost one move up, so "two" is stored as index 1. A gap would leave
    // wincount and the keys disagreeing.
    EXPECT_EQ(ini.ReadString("Winlist", "Note1", ""), "two");
    EXPECT_FALSE(ini.ValueExists("Winlist", "Note2"));
}

TEST_F(ShellStore, StickerMadeWhileTheSaveRunsWaitsForTheNextSave)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("zero"));
    Restore(QStringLiteral("one"));
    QTimer::singleShot(0, [] { Restore(QStringLiteral("late")); });
    EXPECT_TRUE(form.SaveNotes(false));
    // The late note is on the board but not in the store: the save works on the stickers that were
    // open when it began.
    EXPECT_EQ(form.Board().StickerList().size(), 3);
    EXPECT_EQ(Store().ReadInteger("Configuration", "wincount", -1), 2);
}

TEST_F(ShellStore, FailedSaveReportsTheFileKeepsTheOldStoreAndClosesNothing)
{
    TfrmStickerMain form;
    QStringList errors;
    // Replaces the message box, which would wait for a click, and collects the texts for the
    // check.
    form.ErrorBox = [&](const QString &message) { errors << message; };
    Restore(QStringLiteral("kept"));
    ASSERT_TRUE(form.SaveNotes(false));
    const QByteArray before = ReadFile(IniPath);
    Restore(QString(500, u'x'));

    bool saved = true;
    {
        FileSizeLimit full(64);
        // Without a working limit the save would succeed and the checks below would mean nothing.
        ASSERT_TRUE(full.Active());
        // The 500 characters added above cannot fit into 64 bytes, so the write has to fail. The
        // limit ends with this block, before the files are looked at.
        saved = form.SaveNotes(true);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(errors, QStringList{"Unable to write to " + IniPath});
    EXPECT_EQ(ReadFile(IniPath), before) << "the previous store must stay complete";
    DeleteLaterNow();
    EXPECT_EQ(form.Board().StickerList().size(), 2);
    EXPECT_TRUE(form.Board().StickerList()[1]->isVisible());
    // The store is the only file in the folder, so a half-written replacement would show up here
    // by its name.
    EXPECT_EQ(QDir(UserDataFolder).entryList(QDir::Files), QStringList{"sticker.ini"}) << "no temporary file left";
}

// ---- Exit ---------------------------------------------------------------------------

enum class Asked { NotAsked, Yes, No };

// One way through the exit question: what the settings say, what the user answers, and what must
// follow. NotAsked goes with a question that is switched off.
struct ExitCase
{
    const char *name;
    bool exitProc;
    Asked reply;
    bool dontAskAgain;
    bool ends;
    const char *exitProcInFile; // nullptr: not written
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const ExitCase &c, std::ostream *os)
{
    *os << c.name;
}

class ExitQuestion : public ShellStore, public ::testing::WithParamInterface<ExitCase>
{
};

TEST_P(ExitQuestion, AsksWhenSwitchedOnAndEndsWithoutTheStickersOwnQuestions)
{
    const ExitCase &c = GetParam();
    TfrmStickerMain form;
    form.Settings.ExitProc = c.exitProc;
    // The spy has to be connected before the exit is triggered, as the signal is sent during that
    // call.
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);

    // One note with an alarm still to come and one with attachments: closing
    // either asks on its own, but not while the program ends.
    QPointer<TfrmStick> alarmed = Restore(QStringLiteral("alarm"), 10, 10, 0, 1, 1, PendingAlarm());
    QPointer<TfrmStick> attached = Restore(QStringLiteral("files"));
    const QString folder = pv::AttachmentFolder(attached->ID);
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + QStringLiteral("/a.txt"), "packed");
    attached->AttachmentNames = QStringList{QStringLiteral("a.txt")};
    // Both switches are on, so either note would ask if it were closed in the ordinary way.
    form.Settings.CloseNoteWithAlarm = true;
    form.Settings.CloseNoteWithAttach = true;

    QString question;
    // The answer is arranged before the trigger, because the exit action returns only after its
    // question has been closed.
    if (c.reply != Asked::NotAsked)
        Answer(c.reply == Asked::Yes ? Reply::Yes : Reply::No, c.dontAskAgain, &question);
    std::unique_ptr<QuestionCounter> others;
    // Counts only in the case that expects no question at all; in the others the exit question
    // itself has to appear.
    if (c.reply == Asked::NotAsked)
        others = std::make_unique<QuestionCounter>();

    form.Tray().Menu()->Exit1->trigger();
    DeleteLaterNow();

    if (c.reply != Asked::NotAsked) {
        EXPECT_EQ(question, "Exit Pinvale?");
    }
    if (others) {
        EXPECT_EQ(others->count, 0) << "no question at all";
    }

    const IniFile ini = Store();
    // Three results are possible: "1" after a plain Yes, "0" after Yes with the box ticked, and no
    // key at all when the exit was refused or nothing was asked.
    if (c.exitProcInFile) {
        EXPECT_EQ(ini.ReadString("Configuration", "ExitProc", "missing"), c.exitProcInFile);
    } else {
        EXPECT_FALSE(ini.ValueExists("Configuration", "ExitProc"));
    }

    if (c.ends) {
        // An ASSERT, because the next line reads the first signal and must not run without one.
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(ended[0][0].toInt(), 0);
        EXPECT_TRUE(form.Board().IsClosing());
        EXPECT_EQ(form.Board().TrayHint(), QString());
        EXPECT_EQ(ini.ReadInteger("Configuration", "wincount", -1), 2);
        EXPECT_TRUE(alarmed.isNull());
        EXPECT_TRUE(attached.isNull());
        EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/a.txt"))) << "attachments stay when the program ends";
    } else {
        EXPECT_EQ(ended.count(), 0);
        EXPECT_FALSE(form.Board().IsClosing());
        // Nothing has been saved earlier in this test, so any save during the refused exit would
        // show as a wincount key.
        EXPECT_FALSE(ini.ValueExists("Configuration", "wincount")) << "a refused exit saves nothing";
        EXPECT_FALSE(alarmed.isNull());
        EXPECT_FALSE(attached.isNull());
        EXPECT_TRUE(alarmed->isVisible());
    }
    // The folder has to be removed by hand, since the end of the program leaves the attachments in
    // place.
    QDir(folder).removeRecursively();
}

// In the first row the tick is set but the answer is No, so neither the exit nor the tick takes
// effect. The case names become part of the test names, for which GoogleTest allows only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, ExitQuestion,
    ::testing::Values(ExitCase{"RefusedWithDontAskAgainTicked", true, Asked::No, true, false, nullptr},
                      ExitCase{"Yes", true, Asked::Yes, false, true, "1"},
                      ExitCase{"YesDontAskAgain", true, Asked::Yes, true, true, "0"},
                      ExitCase{"SwitchedOff", false, Asked::NotAsked, false, true, nullptr}),
    [](const ::testing::TestParamInfo<ExitCase> &info) { return std::string(info.param.name); });

TEST_F(ShellStore, DontAskAgainSwitchesTheQuestionOffForTheNextStart)
{
    {
        TfrmStickerMain form;
        Answer(Reply::Yes, true);
        form.Tray().Menu()->Exit1->trigger();
        ASSERT_TRUE(form.Board().IsClosing());
    }
    // The second form takes its settings from the store, so this checks the value that was written
    // and not one left in memory.
    TfrmStickerMain next;
    EXPECT_FALSE(next.Settings.ExitProc);
    QuestionCounter questions;
    QSignalSpy ended(&next, &TfrmStickerMain::programEnded);
    next.Tray().Menu()->Exit1->trigger();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(questions.count, 0);
}

// One source of a session end, given by the number that is passed to WMEndSession.
struct EndCase
{
    const char *name;
    int signal; // 0: the session manager
};

void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

class SessionEnd : public ShellStore, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(SessionEnd, SavesWithoutAskingEvenWithTheQuestionOn)
{
    TfrmStickerMain form;
    // A precondition: the question must be on by default, or its absence below would prove
    // nothing.
    ASSERT_TRUE(form.Settings.ExitProc);
    Restore(QStringLiteral("saved at logout"), 10, 10, 0, 1, 1, PendingAlarm());
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);
    QuestionCounter questions;
    // The handler is called directly with the signal number. No signal is raised, so its delivery
    // to the program is not covered here.
    form.WMEndSession(GetParam().signal);
    DeleteLaterNow();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 0);
    EXPECT_EQ(questions.count, 0);
    EXPECT_TRUE(form.EndingSession);
    EXPECT_TRUE(form.Board().StickerList().isEmpty());
    const IniFile ini = Store();
    EXPECT_EQ(ini.ReadString("Winlist", "Note0", ""), "saved at logout");
    // Nobody answered the exit question, so its setting must not be written as if someone had.
    EXPECT_FALSE(ini.ValueExists("Configuration", "ExitProc"));
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionEnd,
                         ::testing::Values(EndCase{"SessionManager", 0}, EndCase{"SIGTERM", SIGTERM},
                                           EndCase{"SIGHUP", SIGHUP}, EndCase{"SIGINT", SIGINT}),
                         [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

TEST_F(ShellStore, FailedSaveOnExitShowsTheErrorAndKeepsTheProgramRunning)
{
    TfrmStickerMain form;
    form.Settings.ExitProc = false;
    QStringList errors;
    form.ErrorBox = [&](const QString &message) { errors << message; };
    Restore(QStringLiteral("old"));
    ASSERT_TRUE(form.SaveNotes(false));
    const QByteArray before = ReadFile(IniPath);
    QPointer<TfrmStick> added = Restore(QString(300, u'n'));
    // Brings the hint up to date with both notes, so the tool tip compared after the failed exit
    // has a known count of 2.
    form.RefreshTrayHint();
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);

    {
        FileSizeLimit full(64);
        ASSERT_TRUE(full.Active());
        // With the question off, the exit goes straight to saving, which fails on the limit.
        form.Tray().Menu()->Exit1->trigger();
    }
    DeleteLaterNow();
    EXPECT_EQ(ended.count(), 0) << "the exit must not complete";
    EXPECT_EQ(errors, QStringList{"Unable to write to " + IniPath});
    EXPECT_EQ(ReadFile(IniPath), before);
    // Back to running: the hint counts again and stickers close with their own rules.
    EXPECT_FALSE(form.Board().IsClosing());
    EXPECT_FALSE(form.Board().IsClosing());
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 2");
    ASSERT_FALSE(added.isNull());
    // The failed save must not have hidden or closed a note on its way, above all the one that is
    // not in the old store.
    EXPECT_TRUE(added->isVisible());

    // Once the disk has room the next exit goes through and stores both notes.
    form.Tray().Menu()->Exit1->trigger();
    // The same form is used again, so this also shows that the failed attempt left nothing behind
    // that blocks a later exit.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(Store().ReadInteger("Configuration", "wincount", -1), 2);
}

TEST_F(ShellStore, FailedExitProcWriteStopsTheExit)
{
    TfrmStickerMain form;
    QStringList errors;
    form.ErrorBox = [&](const QString &message) { errors << message; };
    Restore(QStringLiteral("note"));
    const QByteArray before = ReadFile(IniPath);
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);
    {
        // Four bytes are too few even for the one setting, so the exit fails at its first write,
        // before it gets to the notes.
        FileSizeLimit full(4);
        ASSERT_TRUE(full.Active());
        // Yes with the box ticked is the answer that makes the exit write ExitProc.
        Answer(Reply::Yes, true);
        form.Tray().Menu()->Exit1->trigger();
    }
    EXPECT_EQ(ended.count(), 0);
    // Exactly one message: the exit stops at the failed setting. Going on to save the notes would
    // fail on the same limit and add a second one.
    EXPECT_EQ(errors, QStringList{"Unable to write to " + IniPath});
    EXPECT_FALSE(form.Board().IsClosing());
    EXPECT_EQ(ReadFile(IniPath), before);
}

// What a session end does when its save fails: with ends set the program stops with status 1,
// otherwise it goes on running.
struct FailedEndCase
{
    const char *name;
    int signal;
    bool ends;
};

void PrintTo(const FailedEndCase &c, std::ostream *os)
{
    *os << c.name;
}

class FailedSessionEnd : public ShellStore, public ::testing::WithParamInterface<FailedEndCase>
{
};

// Nobody may be there to read a message: an order to stop is obeyed with
// status 1, a hang-up keeps the notes in memory and the program running.
TEST_P(FailedSessionEnd, KeepsTheOldStoreAndShowsNoMessageBox)
{
    const FailedEndCase &c = GetParam();
    TfrmStickerMain form;
    QStringList errors;
    // Set only to prove that it is not called; the list has to stay empty.
    form.ErrorBox = [&](const QString &message) { errors << message; };
    Restore(QStringLiteral("old"));
    ASSERT_TRUE(form.SaveNotes(false));
    const QByteArray before = ReadFile(IniPath);
    Restore(QString(300, u'n'));
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);
    {
        FileSizeLimit full(64);
        ASSERT_TRUE(full.Active());
        form.WMEndSession(c.signal);
    }
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(ReadFile(IniPath), before);
    if (c.ends) {
        ASSERT_EQ(ended.count(), 1);
        // Status 1 tells a failed save from an orderly end, which reports 0.
        EXPECT_EQ(ended[0][0].toInt(), 1);
    } else {
        EXPECT_EQ(ended.count(), 0);
        EXPECT_FALSE(form.Board().IsClosing());
        EXPECT_FALSE(form.EndingSession) << "the next exit asks again";
        DeleteLaterNow();
        // Both notes are still open, including the one the old store does not have, so a later
        // save can still write it.
        EXPECT_EQ(form.Board().StickerList().size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, FailedSessionEnd,
                         ::testing::Values(FailedEndCase{"SessionManager", 0, true},
                                           FailedEndCase{"SIGTERM", SIGTERM, true},
                                           FailedEndCase{"SIGINT", SIGINT, true},
                                           FailedEndCase{"SIGHUP", SIGHUP, false}),
                         [](const ::testing::TestParamInfo<FailedEndCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(ShellStore, SessionEndWhileTheExitQuestionIsOpenSavesWithoutWaitingForAnAnswer)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("note"));
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);
    bool asked = false;
    // The callback runs while the question is open, inside the trigger() call below, so the
    // session end is nested in the exit that is still waiting.
    WhenAsked([&](TfrmConfirm &) {
        asked = true;
        form.WMEndSession(SIGTERM);
    });
    form.Tray().Menu()->Exit1->trigger();
    EXPECT_TRUE(asked);
    EXPECT_EQ(OpenConfirmation(), nullptr);
    // Once the question is gone the waiting exit resumes. It must not end the program a second
    // time, hence exactly one signal.
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(Store().ReadString("Winlist", "Note0", ""), "note");
    EXPECT_FALSE(Store().ValueExists("Configuration", "ExitProc")) << "nobody answered the question";
}

TEST_F(ShellStore, SessionEndAnswersAnyOpenQuestionNoAndEnds)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("one"));
    Restore(QStringLiteral("two"));
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);
    WhenAsked([&](TfrmConfirm &) { form.WMEndSession(SIGTERM); });
    // Close All opens its question here, and the session end arrives while that question is still
    // waiting.
    form.Board().CloseAllNotes();
    DeleteLaterNow();
    EXPECT_EQ(OpenConfirmation(), nullptr);
    ASSERT_EQ(ended.count(), 1);
    const IniFile ini = Store();
    EXPECT_EQ(ini.ReadInteger("Configuration", "wincount", -1), 2) << "both notes saved, none closed by Close All";
    // A question closed by the session end counts as No and leaves its setting unwritten.
    EXPECT_FALSE(ini.ValueExists("Configuration", "CloseAllNotesConfirm"));
}

TEST_F(ShellStore, SessionEndWhileNotesLoadWaitsUntilAllAreIn)
{
    {
        TfrmStickerMain form;
        for (int i = 0; i < 4; ++i)
            Restore(QStringLiteral("note %1").arg(i));
        ASSERT_TRUE(form.SaveNotes(false));
    }
    // Arrives while the first loaded note lets events run.
    QTimer::singleShot(0, [] {
        // The timer fires inside the constructor of the form below, before that variable can be
        // used, so the form is looked up among the open windows by its object name.
        TfrmStickerMain *starting = pv::test::OpenWindow<TfrmStickerMain>("frmStickerMain");
        ASSERT_NE(starting, nullptr);
        starting->WMEndSession(SIGTERM);
    });
    TfrmStickerMain form;
    // Connected only after the constructor has returned. An end that came while the notes were
    // loading would be missed here, and the wait below would then fail.
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);
    EXPECT_EQ(form.Board().StickerList().size(), 4);
    // The postponed end needs the event loop to run; the wait stops as soon as the signal arrives
    // and gives up after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 5000));
    EXPECT_EQ(Store().ReadInteger("Configuration", "wincount", -1), 4) << "ending half-way would lose notes";
}

TEST_F(ShellStore, ExitAskedForDuringSaveAllRunsAfterIt)
{
    TfrmStickerMain form;
    form.Settings.ExitProc = false;
    for (int i = 0; i < 3; ++i)
        Restore(QStringLiteral("note %1").arg(i));
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);
    // Fires when the save lets events through, so the exit is asked for in the middle of
    // SaveNotes().
    QTimer::singleShot(0, &form, [&form] { form.Tray().Menu()->Exit1->trigger(); });
    EXPECT_TRUE(form.SaveNotes(false));
    // Still zero when the save returns: the request is remembered and carried out later from the
    // event loop, not nested inside the running save.
    EXPECT_EQ(ended.count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 5000));
    EXPECT_EQ(Store().ReadInteger("Configuration", "wincount", -1), 3);
}

} // namespace

// ---- Loading: cursor, shared IDs, long notes -----------------------------------------------

// The busy cursor of loading must not stay behind, and a slid note's hand
// (set while loading) must survive the end of loading.
TEST_F(ShellStore, CursorAfterLoadingIsTheHandOnlyWhileASlidNoteExists)
{
    // Both ways are needed: with a slid note the hand must be there after loading, without one no
    // override cursor may be left.
    for (const bool withSlid : {true, false}) {
        SCOPED_TRACE(withSlid ? "with a slid note" : "without a slid note");
        RemoveStore();
        WriteFile(IniPath, "[Configuration]\n");
        {
            TfrmStickerMain form;
            Restore(QStringLiteral("plain"));
            if (withSlid)
                Restore(QStringLiteral("slid"), 300, 40, 0, 1, /*pos*/ 2);
            ASSERT_TRUE(form.SaveNotes(false));
        }
        DeleteLaterNow();
        // The first form must have given its cursor back, or the check after loading could find
        // that one instead.
        ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);

        auto form = std::make_unique<TfrmStickerMain>();
        ASSERT_EQ(form->Board().StickerList().size(), withSlid ? 2 : 1);
        const QCursor *cursor = QGuiApplication::overrideCursor();
        if (withSlid) {
            ASSERT_NE(cursor, nullptr);
            EXPECT_EQ(cursor->shape(), Qt::PointingHandCursor);
            // Sliding it back takes the hand away for good.
            form->Board().StickerList()[1]->SetPosStatus(1);
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        } else {
            // GoogleTest evaluates the streamed text only when the check fails, and then the
            // cursor is not null, so reading its shape is allowed here.
            EXPECT_EQ(cursor, nullptr) << "shape " << cursor->shape();
        }
        form.reset();
        DeleteLaterNow();
        // Checked again after the form has gone, because an override cursor belongs to the whole
        // application and would carry over into the next round.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// Loading stands the notes' small icon in for the application's; the
// application's own comes back afterwards, and every note keeps the small one.
TEST_F(ShellStore, LoadingLeavesTheApplicationIconAsItWas)
{
    RemoveStore();
    WriteFile(IniPath, "[Configuration]\n");
    {
        TfrmStickerMain form;
        Restore(QStringLiteral("one"));
        Restore(QStringLiteral("two"), 300, 40);
        ASSERT_TRUE(form.SaveNotes(false));
    }
    DeleteLaterNow();
    const QIcon full = pv::ApplicationIcon();
    // Set after the first form has gone and before the second loads, so that the loading starts
    // from a known icon.
    QGuiApplication::setWindowIcon(full);

    auto form = std::make_unique<TfrmStickerMain>();
    ASSERT_EQ(form->Board().StickerList().size(), 2);
    // Copies of a QIcon share their cache key, so equal keys mean the very same icon and not just
    // one that looks alike.
    EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), full.cacheKey());
    for (TfrmStick *s : form->Board().StickerList())
        EXPECT_EQ(s->windowIcon().availableSizes(), pv::StickerWindowIcon().availableSizes());
    form.reset();
    DeleteLaterNow();
}

namespace {

QString FolderOf(const QString &id)
{
    return pv::AttachmentFolder(id);
}

void PutFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // Creates the folder first, because writing a file does not. filePath() joins the name
    // correctly whether or not the folder ends in a slash.
    QDir().mkpath(folder);
    WriteFile(QDir(folder).filePath(name), bytes);
}

} // namespace

// Two notes that came to share an ID (made in the same second with the same
// colour) must not share the folder whose deletion closes a note.
TEST_F(ShellStore, AStoreWithASharedIdSplitsItAndClosingOneKeepsTheOthersFiles)
{
    const QString id = QStringLiteral("35141224171405");
    // Leftovers would change the result: with a folder for "_3" already there, the second note
    // would have to take another ID.
    QDir(FolderOf(id)).removeRecursively();
    QDir(FolderOf(id + "_2")).removeRecursively();
    QDir(FolderOf(id + "_3")).removeRecursively();
    PutFile(FolderOf(id), QStringLiteral("plan.txt"), "packed bytes");
    // A folder left by some earlier note takes "_2" out of the running.
    PutFile(FolderOf(id + "_2"), QStringLiteral("old.txt"), "old");
    {
        TfrmStickerMain form;
        for (const char *text : {"first", "second"})
            RestoreSticker(Stickers(), {.Note = QString::fromLatin1(text), .Left = 10, .Top = 10,
                            .Created = QStringLiteral("1.2.2024 (10:00)"), .ColorIndex = 35, .ID = id,
                            .AlphaBlend = false});
        ASSERT_TRUE(form.SaveNotes(false));
    }
    DeleteLaterNow();

    TfrmStickerMain form;
    ASSERT_EQ(form.Board().StickerList().size(), 2);
    TfrmStick *first = form.Board().StickerList()[0];
    TfrmStick *second = form.Board().StickerList()[1];
    EXPECT_EQ(first->Note(), "first");
    EXPECT_EQ(first->ID, id) << "the first in store order keeps its ID";
    // The plain ID belongs to the first note and "_2" has a folder, though no open note uses it,
    // so "_3" is the next free one.
    EXPECT_EQ(second->ID, id + "_3");
    // The second note has a copy of the shared file in its own folder, so closing the first can
    // delete the old folder without touching it.
    EXPECT_EQ(ReadFile(QDir(FolderOf(id + "_3")).filePath("plan.txt")), "packed bytes");
    ASSERT_TRUE(second->AttachmentNames.has_value());
    EXPECT_EQ(*second->AttachmentNames, QStringList{"plan.txt"});

    form.Settings.CloseNoteWithAttach = false;
    first->close();
    DeleteLaterNow();
    EXPECT_FALSE(QFileInfo::exists(FolderOf(id)));
    EXPECT_EQ(ReadFile(QDir(FolderOf(id + "_3")).filePath("plan.txt")), "packed bytes");
    EXPECT_EQ(ReadFile(QDir(FolderOf(id + "_2")).filePath("old.txt")), "old") << "another note's folder";

    ASSERT_TRUE(form.SaveNotes(false));
    // The first note is closed, so the remaining one is stored under index 0.
    EXPECT_EQ(Store().ReadString("Winlist", "ID0", ""), id + "_3") << "the new ID is stored";
    QDir(FolderOf(id + "_2")).removeRecursively();
    QDir(FolderOf(id + "_3")).removeRecursively();
}

TEST_F(ShellStore, NotesMadeInTheSameSecondGetTheirOwnIds)
{
    // With the colour fixed, notes made within one second would all get the same ID. Should the
    // loop cross a second, the IDs differ anyway, so the test cannot fail by bad timing.
    pv::SetRandomSource([](int) { return 0; }); // the same colour for all
    TfrmStickerMain form;
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids << NewSticker(Stickers(), QPoint(0, 0))->ID;
    // A restored note that brings no ID is given one, which must not clash with the three new ones
    // either.
    ids << RestoreSticker(Stickers(), {.Note = QStringLiteral("restored without ID"), .Left = 10, .Top = 10, .AlphaBlend = false})
               ->ID;
    // The random source is shared by the whole process, so it is put back before the check and
    // does not reach later tests.
    pv::SetRandomSource({});
    // A set drops duplicates, so it keeps the size of the list, here 4, only when all the IDs
    // differ.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << ids.join(' ').toStdString();
}

// Users paste lists and logs into notes: a long note comes back whole.
TEST_F(ShellStore, ALongNoteComesBackWholeAfterARestart)
{
    QString text;
    // Adds whole lines until the text has at least 100000 characters. Each line has two characters
    // outside ASCII, so a wrong encoding shows as well as a cut.
    for (int i = 0; text.size() < 100000; ++i)
        text += QStringLiteral("line %1 of a pasted log, ÿ and ✓\n").arg(i);
    text.chop(1);
    {
        TfrmStickerMain form;
        Restore(text);
        ASSERT_TRUE(form.SaveNotes(false));
    }
    DeleteLaterNow();
    TfrmStickerMain form;
    ASSERT_EQ(form.Board().StickerList().size(), 1);
    // Compares the complete text, so a cut at any length or a changed line break makes it fail.
    EXPECT_EQ(form.Board().StickerList()[0]->Note(), text);
}
