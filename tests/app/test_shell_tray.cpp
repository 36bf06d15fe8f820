// The tray icon and its menu, and the operations on all stickers at once:
// the hint, the menu's enabling, Show Hidden, Hide All, Close All with its
// question, the next note, the arrangements, the balloon click; and the
// main form's small services (help, about, bug report, sounds, folder lists).
#include "ShellTestSupport.h"

#include "BuildInfo.h"
#include "common/AboutBox.h"
#include "common/Help.h"
#include "common/OsInfo.h"
#include "common/VersionInfo.h"
#include "core/StickerLayout.h"
#include "platform/Sound.h"
#include "support/OpenWindow.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QUrlQuery>

using namespace pv::test;

namespace {

// Fixture shared by the tray tests. Each test builds its own TfrmStickerMain, puts notes on its
// board with Restore, acts through the menu, the icon's signals or the board, then reads the
// sticker states and the tool tip. In these tests a visible status of 0 means shown and 1 hidden,
// a form status of 2 means rolled, and a position status of 2 means slid.
class ShellTray : public ShellTest
{
protected:
    // Counts the times each watched sticker is brought to the top and the
    // order they are asked to close in.
    class Watcher : public QObject
    {
    public:
        QList<QObject *> raised;
        // Filled before the sticker handles the event, so a close that the sticker then refuses
        // would be listed here as well.
        QList<QObject *> closed;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Qt sends ZOrderChange to a widget when raise() is called on it, which makes the
            // event usable as a record of "brought to the top".
            if (event->type() == QEvent::ZOrderChange)
                raised << watched;
            else if (event->type() == QEvent::Close)
                closed << watched;
            // The filter only observes. Returning true would swallow the event, and the sticker
            // would never run its own close handling.
            return false;
        }
    };
};

// ---- Menu, hint and enabling ------------------------------------------------------------

TEST_F(ShellTray, MenuHasEveryItemInOrderWithItsPictureAndShortcut)
{
    TfrmStickerMain form;
    ASSERT_EQ(form.Tray().Icon()->contextMenu(), form.Tray().Menu());
    QStringList names;
    QStringList captions;
    for (QAction *action : form.Tray().Menu()->actions()) {
        names << action->objectName();
        // A separator is written as "-" so that both lists keep one entry per action and can be
        // compared position by position.
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(names, QStringList({"miAbout", "N1", "miNewSticker", "miManager", "Settings1", "Help1", "N3",
                                  "miShowHidden", "miHideAll", "N4", "miCloseAll", "miRestoreClosed",
                                  "miRecentlyClosed", "N2", "Exit1"}));
    EXPECT_EQ(captions, QStringList({"About...", "-", "New Note...", "Manager...", "Settings...", "Help...", "-",
                                     "Show Hidden", "Hide All", "-", "Close All...", "Restore Closed Note",
                                     "Recently Closed", "-", "Exit"}));
    for (QAction *withPicture : {form.Tray().Menu()->miNewSticker, form.Tray().Menu()->miManager, form.Tray().Menu()->Settings1, form.Tray().Menu()->Help1, form.Tray().Menu()->Exit1})
        EXPECT_FALSE(withPicture->icon().isNull()) << withPicture->objectName().toStdString();
    EXPECT_TRUE(form.Tray().Menu()->miAbout->icon().isNull());
    // toString() gives the portable key text by default, so the expected strings do not depend on
    // the platform's own key names.
    EXPECT_EQ(form.Tray().Menu()->miNewSticker->shortcut().toString(), "Ctrl+Alt+N");
    EXPECT_EQ(form.Tray().Menu()->miManager->shortcut().toString(), "Ctrl+Alt+M");
    // Qt can leave shortcuts out of context menus, so having a shortcut set does not prove that
    // the user sees it.
    EXPECT_TRUE(form.Tray().Menu()->miNewSticker->isShortcutVisibleInContextMenu());
    EXPECT_TRUE(form.Tray().Menu()->miManager->isEnabled());
    EXPECT_TRUE(form.Tray().Menu()->Settings1->isEnabled());

    // A changed hot key shows in the menu.
    TSettingsRec changed = form.Settings;
    // The modifiers are given as Shift, then Control, but the portable text puts Ctrl first, hence
    // "Ctrl+Shift+F2" below.
    changed.HotKey = QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_F2);
    form.ApplySettings(changed);
    EXPECT_EQ(form.Tray().Menu()->miNewSticker->shortcut().toString(), "Ctrl+Shift+F2");
}

// One row of the hint table. Hide All needs at least one shown note, Show Hidden at least one
// hidden note, and Close All at least one note of either kind.
struct HintCase
{
    int shown;
    int hidden;
    const char *toolTip;
    bool closeAll;
    bool showHidden;
    bool hideAll;
};

TEST_F(ShellTray, HintCountsShownAndHiddenNotesAndTheMenuFollows)
{
    // A count of zero drops its whole line from the hint: 2 shown and 0 hidden give only the
    // "shown notes" line, and an empty board gives the bare program name.
    const HintCase cases[] = {
        {0, 0, "Pinvale", false, false, false},
        {2, 0, "Pinvale\nshown notes : 2", true, false, true},
        {3, 1, "Pinvale\nshown notes : 3\nhidden notes: 1", true, true, true},
        {0, 2, "Pinvale\nhidden notes: 2", true, true, false},
    };
    for (const HintCase &c : cases) {
        SCOPED_TRACE(c.toolTip);
        // A new form for each row makes the counts start from nothing; otherwise the third row
        // would find the two notes of the second as well.
        TfrmStickerMain form;
        for (int i = 0; i < c.shown; ++i)
            Restore(QStringLiteral("shown"));
        for (int i = 0; i < c.hidden; ++i)
            Restore(QStringLiteral("hidden"), 10, 10, 1);
        form.RefreshTrayHint();
        // The hint itself has LF CR line starts; the tool tip shows the line feed alone.
        EXPECT_EQ(form.Tray().Icon()->toolTip(), c.toolTip);
        // For two shown notes the board's text is "Pinvale", LF, CR, "shown notes : 2", while the
        // tool tip has the LF only.
        EXPECT_EQ(form.Board().TrayHint(), QString::fromLatin1(c.toolTip).replace("\n", "\n\r"));
        // Emitted by hand in place of opening the menu; the enabled states are read only after
        // this signal.
        emit form.Tray().Menu()->aboutToShow();
        EXPECT_EQ(form.Tray().Menu()->miCloseAll->isEnabled(), c.closeAll);
        EXPECT_EQ(form.Tray().Menu()->miShowHidden->isEnabled(), c.showHidden);
        EXPECT_EQ(form.Tray().Menu()->miHideAll->isEnabled(), c.hideAll);
    }
}

// ---- Show Hidden, Hide All, hide to tray ---------------------------------------------------

TEST_F(ShellTray, ShowHiddenBringsBackHiddenNotesUnslidAndUnrolled)
{
    TfrmStickerMain form;
    TfrmStick *plain = Restore(QStringLiteral("hidden"), 40, 40, 1);
    // Restored as shown, but rolled and slid. The next step hides it too, so Show Hidden has three
    // separate states to undo on this one sticker.
    TfrmStick *slid = Restore(QStringLiteral("slid, rolled, hidden"), 120, 50, 0, 2, 2);
    slid->SetVisibleStatus(1);
    ASSERT_FALSE(slid->isVisible());
    // SavedLeft holds the left edge from before the slide. The position expected at the end is
    // worked out from this 120, not from where the slid sticker sits now.
    ASSERT_EQ(slid->SavedLeft, 120);
    // A sticker that is already shown must come through Show Hidden with its states unchanged.
    TfrmStick *shown = Restore(QStringLiteral("shown"), 60, 60);

    form.Tray().Menu()->miShowHidden->trigger();
    for (TfrmStick *s : {plain, slid, shown}) {
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(s->VisibleStatus, 0);
        EXPECT_EQ(s->FormStatus, 1);
        EXPECT_EQ(s->PosStatus, 1);
    }
    // Back where it was before sliding, unrolled: a rolled sticker sits a little left of its full self.
    EXPECT_EQ(slid->pos(), QPoint(120 + pv::RollShiftPixels, 50));
    // 225 by 160 is the size of a full sticker, so this proves that the window really grew back
    // and not just that its status changed.
    EXPECT_EQ(slid->size(), QSize(225, 160));
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 3");
}

TEST_F(ShellTray, HideAllHidesEveryStickerEvenWhenOneIsDestroyedMeanwhile)
{
    TfrmStickerMain form;
    // QPointer turns null when its sticker is deleted, so the test can look at the doomed entry
    // afterwards without touching freed memory.
    QList<QPointer<TfrmStick>> stickers;
    for (int i = 0; i < 4; ++i)
        stickers << Restore(QStringLiteral("n%1").arg(i), 10 + 20 * i, 10);
    // The deletion is only queued here and needs a running event loop. The lambda keeps its own
    // QPointer, so it would delete nothing if the sticker were already gone.
    QTimer::singleShot(0, [doomed = stickers[2]] { delete doomed.data(); });
    form.Tray().Menu()->miHideAll->trigger();
    // No events are processed between the trigger and this line, so a null pointer shows that the
    // deletion ran while Hide All was still at work. Its loop must therefore cope with the list
    // shrinking from 4 to 3.
    ASSERT_TRUE(stickers[2].isNull());
    ASSERT_EQ(form.Board().StickerList().size(), 3);
    for (TfrmStick *s : form.Board().StickerList()) {
        EXPECT_FALSE(s->isVisible());
        EXPECT_EQ(s->VisibleStatus, 1);
    }
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nhidden notes: 3");
}

TEST_F(ShellTray, HideNoteToTrayHidesAShownNoteOnly)
{
    TfrmStickerMain form;
    TfrmStick *s = Restore(QStringLiteral("a"));
    Restore(QStringLiteral("b"));
    s->SetVisibleStatus(1); // the sticker's own hide goes through the main form
    EXPECT_FALSE(s->isVisible());
    // The test never asks for a refresh, so hiding the note has to update the hint by itself. Note
    // b stays shown and keeps its line.
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 1\nhidden notes: 1");
    form.Board().HideNoteToTray(s); // already hidden: nothing
    // A null sticker is accepted and leaves the counts as they are.
    form.Board().HideNoteToTray(nullptr);
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 1\nhidden notes: 1");
}

// ---- Close All -------------------------------------------------------------------------------

struct CloseAllCase
{
    // Also used as the test's name suffix, so it must be unique among the cases and hold only
    // characters that GoogleTest allows in a name.
    const char *name;
    bool confirm;
    // Used only when confirm is true; with the question switched off no answer is prepared.
    Reply reply;
    bool dontAskAgain;
    bool closes;
    const char *confirmInFile; // nullptr: not written
    bool confirmAfter;
};

// GoogleTest finds this by argument lookup and prints the case name in messages instead of the raw
// bytes of the struct.
void PrintTo(const CloseAllCase &c, std::ostream *os)
{
    *os << c.name;
}

class CloseAll : public ShellTray, public ::testing::WithParamInterface<CloseAllCase>
{
};

TEST_P(CloseAll, AsksWhenSwitchedOnAndClosesFromTheLastToTheFirst)
{
    const CloseAllCase &c = GetParam();
    TfrmStickerMain form;
    // Set in memory only. The settings file gets no entry from this, so an entry found later must
    // have been written by Close All.
    form.Settings.CloseAllNotesConfirm = c.confirm;
    // Qt drops an event filter once the filter object is destroyed, so stickers left open after a
    // "No" may outlive this watcher.
    Watcher watcher;
    QList<QObject *> stickers; // only compared, never used: they are gone by then
    for (int i = 0; i < 3; ++i) {
        TfrmStick *s = Restore(QStringLiteral("n%1").arg(i));
        s->installEventFilter(&watcher);
        stickers << s;
    }
    QString question;
    // Created only where no question is expected. It is held by pointer so that it outlives the
    // branch and is still counting during the trigger.
    std::unique_ptr<QuestionCounter> none;
    // The answer has to be ready before the trigger, because the question is asked and answered
    // inside that call.
    if (c.confirm)
        Answer(c.reply, c.dontAskAgain, &question);
    else
        none = std::make_unique<QuestionCounter>();

    form.Tray().Menu()->miCloseAll->trigger();
    // Runs the pending deferred deletions, so that the list and the hint are checked after the
    // closed stickers have really gone.
    DeleteLaterNow();

    if (c.confirm) {
        EXPECT_EQ(question, "Close all notes! Are you sure?");
    } else {
        EXPECT_EQ(none->count, 0);
    }
    const IniFile ini = Store();
    if (c.confirmInFile) {
        // The default "missing" keeps an absent entry apart from a stored "0" or "1".
        EXPECT_EQ(ini.ReadString("Configuration", "CloseAllNotesConfirm", "missing"), c.confirmInFile);
    } else {
        EXPECT_FALSE(ini.ValueExists("Configuration", "CloseAllNotesConfirm"));
    }
    EXPECT_EQ(form.Settings.CloseAllNotesConfirm, c.confirmAfter);
    if (c.closes) {
        EXPECT_TRUE(form.Board().StickerList().isEmpty());
        ASSERT_EQ(watcher.closed.size(), 3);
        // For n0, n1 and n2 the close events must arrive as n2, n1, n0.
        EXPECT_EQ(watcher.closed, (QList<QObject *>{stickers[2], stickers[1], stickers[0]}))
            << "the last sticker closes first";
        EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale");
    } else {
        EXPECT_EQ(form.Board().StickerList().size(), 3);
        // After a "No" the stickers are not even asked to close, which is stronger than finding
        // them all still there.
        EXPECT_TRUE(watcher.closed.isEmpty());
    }
}

// A "No" discards the ticked "don't ask again": nothing is written and the question stays on. A
// "Yes" writes the setting even when it is unchanged, as "1", or as "0" when the box was ticked.
// With the question switched off, the notes close and the file is left alone.
INSTANTIATE_TEST_SUITE_P(
    Answers, CloseAll,
    ::testing::Values(CloseAllCase{"NoWithDontAskAgain", true, Reply::No, true, false, nullptr, true},
                      CloseAllCase{"Yes", true, Reply::Yes, false, true, "1", true},
                      CloseAllCase{"YesDontAskAgain", true, Reply::Yes, true, true, "0", false},
                      CloseAllCase{"SwitchedOff", false, Reply::Yes, false, true, nullptr, false}),
    [](const ::testing::TestParamInfo<CloseAllCase> &info) { return std::string(info.param.name); });

TEST_F(ShellTray, CloseAllLeavesAStickerThatRefusesToClose)
{
    TfrmStickerMain form;
    // Turns off the question for all notes, so that the one prepared answer goes to the alarmed
    // sticker's question.
    form.Settings.CloseAllNotesConfirm = false;
    form.Settings.CloseNoteWithAlarm = true;
    TAlarmRecord alarm;
    alarm.AlarmEnabled = true;
    alarm.AlarmTime = Now() + 1.0;
    Restore(QStringLiteral("plain"));
    // Placed between two plain notes. Closing runs from the last to the first, so "plain too"
    // goes, this one refuses, and "plain" must still be closed after the refusal.
    QPointer<TfrmStick> alarmed = Restore(QStringLiteral("alarm"), 10, 10, 0, 1, 1, alarm);
    Restore(QStringLiteral("plain too"));
    QString question;
    Answer(Reply::No, false, &question); // the alarmed sticker's own question
    form.Board().CloseAllNotes();
    DeleteLaterNow();
    EXPECT_TRUE(question.startsWith("Alarm is active! ")) << question.toStdString();
    ASSERT_EQ(form.Board().StickerList().size(), 1);
    EXPECT_EQ(form.Board().StickerList()[0], alarmed.data());
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 1");
}

TEST_F(ShellTray, CloseAllIsRefusedWhileAnotherQuestionIsOpen)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("a"));
    Restore(QStringLiteral("b"));
    // Starts as true so that the false checked at the end can only come from AskConfirmation.
    bool outer = true;
    // The callback runs while the outer question is open. It has to end the dialog itself, or
    // AskConfirmation would not return.
    WhenAsked([&](TfrmConfirm &dialog) {
        form.Board().CloseAllNotes(); // a second question cannot be asked: nothing happens
        // The open question must still be the outer one, neither replaced nor closed by the
        // attempt.
        EXPECT_EQ(OpenConfirmation(), &dialog);
        dialog.reject();
    });
    bool dontAskAgain = false;
    outer = AskConfirmation(QStringLiteral("Something else?"), dontAskAgain);
    DeleteLaterNow();
    EXPECT_FALSE(outer);
    EXPECT_EQ(form.Board().StickerList().size(), 2);
    // The refused attempt must not count as an answer: the setting keeps its value and nothing
    // reaches the file.
    EXPECT_TRUE(form.Settings.CloseAllNotesConfirm);
    EXPECT_FALSE(Store().ValueExists("Configuration", "CloseAllNotesConfirm"));
}

// ---- Next note and arrangements -----------------------------------------------------------------

TEST_F(ShellTray, NextNoteSkipsHiddenStickersAndWrapsToTheFirst)
{
    TfrmStickerMain form;
    Watcher watcher;
    TfrmStick *a = Restore(QStringLiteral("a"));
    TfrmStick *hidden = Restore(QStringLiteral("hidden"), 10, 10, 1);
    TfrmStick *c = Restore(QStringLiteral("c"));
    // The filters go in after the notes are restored, so any raising done while they were being
    // shown is not recorded.
    for (TfrmStick *s : {a, hidden, c})
        s->installEventFilter(&watcher);

    form.Board().ShowNextNote(c); // the last: wraps to the first shown one
    EXPECT_EQ(watcher.raised, QList<QObject *>{a});
    watcher.raised.clear();
    form.Board().ShowNextNote(a); // skips the hidden one
    EXPECT_EQ(watcher.raised, QList<QObject *>{c});
    watcher.raised.clear();

    c->SetVisibleStatus(1); // one shown sticker left: nothing to do
    // Hiding c may itself change the stacking order, so whatever was recorded is dropped before
    // the call under test.
    watcher.raised.clear();
    form.Board().ShowNextNote(a);
    // Not even a itself is raised when it is the only shown sticker.
    EXPECT_TRUE(watcher.raised.isEmpty());
}

TEST_F(ShellTray, ArrangementsPutShownStickersInPlaceUnrolledAndLeaveHiddenOnes)
{
    const QSize screen = pv::ScreenSize();
    struct Case
    {
        const char *name;
        // A pointer to a member function, so that one loop can run all three arrangements on the
        // same starting layout.
        void (pv::StickerBoard::*arrange)();
        QList<QPoint> expected;
    };
    // The expected points are for the first and second shown sticker. Cascade steps 15 right and
    // 20 down: on a screen 1920 wide the left edges are 1920 - 45 - 206 - 15 = 1654 and then 1669.
    // Tiling starts at y = 20 and moves on by one full sticker, so 20 + 160 = 180 downwards or 0 +
    // 225 = 225 sideways.
    const Case cases[] = {
        // The close button sits 206 pixels into a full sticker.
        {"Cascade", &pv::StickerBoard::CascadeNotes,
         {QPoint(screen.width() - 3 * 15 - 206 - 15, 0), QPoint(screen.width() - 3 * 15 - 206, 20)}},
        {"TopAndBottom", &pv::StickerBoard::TileTopAndBottom, {QPoint(0, 20), QPoint(0, 180)}},
        {"SideBySide", &pv::StickerBoard::TileSideBySide, {QPoint(0, 20), QPoint(225, 20)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmStickerMain form;
        TfrmStick *rolled = Restore(QStringLiteral("rolled"), 300, 200, 0, 2);
        // Restored between the two shown stickers to prove that a hidden one takes no slot: the
        // slid sticker still gets the second place.
        TfrmStick *hidden = Restore(QStringLiteral("hidden"), 33, 44, 1);
        TfrmStick *slid = Restore(QStringLiteral("slid"), 100, 150, 0, 1, 2);
        Watcher watcher;
        for (TfrmStick *s : {rolled, hidden, slid})
            s->installEventFilter(&watcher);

        (form.Board().*c.arrange)();
        EXPECT_EQ(rolled->pos(), c.expected[0]);
        EXPECT_EQ(slid->pos(), c.expected[1]);
        for (TfrmStick *s : {rolled, slid}) {
            EXPECT_EQ(s->FormStatus, 1);
            EXPECT_EQ(s->PosStatus, 1);
            EXPECT_EQ(s->size(), QSize(225, 160));
        }
        // Each arranged sticker is raised once, in list order, so a later one lies on top where
        // they overlap.
        EXPECT_EQ(watcher.raised, (QList<QObject *>{rolled, slid}));
        EXPECT_FALSE(hidden->isVisible());
        EXPECT_EQ(hidden->pos(), QPoint(33, 44));
    }
}

TEST_F(ShellTray, ArrangementsNeedTwoStickers)
{
    TfrmStickerMain form;
    // Rolled and away from every target position, so a single arrangement acting on it would
    // change the status or the position checked below.
    TfrmStick *only = Restore(QStringLiteral("only"), 300, 200, 0, 2);
    form.Board().CascadeNotes();
    form.Board().TileTopAndBottom();
    form.Board().TileSideBySide();
    EXPECT_EQ(only->FormStatus, 2);
    EXPECT_EQ(only->pos(), QPoint(300, 200));
}

// ---- Balloon click ----------------------------------------------------------------------------

TEST_F(ShellTray, BalloonClickOpensTheAnnouncedNoteOnce)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("other"));
    // Hidden and rolled at first, so the click has to both show and unroll it.
    TfrmStick *received = Restore(QStringLiteral("received"), 50, 50, 1, 2, 1, TAlarmRecord(),
                                  QStringLiteral("10.1.1.1"), QStringLiteral("bob"));
    // The click finds the note by comparing IDs, so the test fixes the ID and hands the same value
    // to the network part as pending.
    received->ID = QStringLiteral("10.1.1.1-35141224171405");
    form.Network().PendingBalloonNoteId = received->ID;
    emit form.Tray().Icon()->messageClicked();
    EXPECT_TRUE(received->isVisible());
    EXPECT_EQ(received->VisibleStatus, 0);
    EXPECT_EQ(received->FormStatus, 1);
    EXPECT_EQ(received->PosStatus, 1);
    // The pending ID is used up by the click, which is why the second click below has nothing to
    // open.
    EXPECT_TRUE(form.Network().PendingBalloonNoteId.isEmpty());

    // A later balloon with nothing pending does nothing.
    received->SetVisibleStatus(1);
    emit form.Tray().Icon()->messageClicked();
    EXPECT_FALSE(received->isVisible());
}

TEST_F(ShellTray, BalloonClickAfterTheNoteClosedOnlyClearsThePendingId)
{
    TfrmStickerMain form;
    TfrmStick *other = Restore(QStringLiteral("other"), 10, 10, 1);
    form.Network().PendingBalloonNoteId = QStringLiteral("gone");
    // Raised on the tray object here, not on its icon as in the test before, so both signals must
    // lead to the same handling.
    emit form.Tray().messageClicked();
    EXPECT_TRUE(form.Network().PendingBalloonNoteId.isEmpty());
    EXPECT_FALSE(other->isVisible());
    // Lookup by ID finds hidden stickers too; an unknown ID gives a null pointer, which callers
    // have to check.
    EXPECT_EQ(form.Board().FindStickerByID(other->ID), other);
    EXPECT_EQ(form.Board().FindStickerByID(QStringLiteral("gone")), nullptr);
}

// ---- Services -----------------------------------------------------------------------------------

TEST_F(ShellTray, ListFolderFilesNamesPlainFilesOnly)
{
    TfrmStickerMain form;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.filePath("a.txt"), "a");
    // Names that start with a dot must be listed too, though Qt's directory listing leaves them
    // out unless asked for hidden entries.
    WriteFile(dir.filePath(".hidden"), "h");
    QDir(dir.path()).mkdir("sub");
    QDir(dir.path()).mkdir("empty");

    std::optional<QStringList> files = form.ListFolderFiles(dir.path());
    ASSERT_TRUE(files.has_value());
    // Sorted here because the test does not rely on the order in which the files are returned.
    files->sort();
    EXPECT_EQ(*files, QStringList({".hidden", "a.txt"}));
    // With or without the trailing separator.
    EXPECT_EQ(form.ListFolderFiles(dir.path() + "/")->size(), 2);
    const std::optional<QStringList> empty = form.ListFolderFiles(dir.filePath("empty"));
    // An empty folder gives a list with no entries, while a folder that cannot be listed gives no
    // list at all. Callers can tell the two apart only through has_value().
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(form.ListFolderFiles(dir.filePath("missing")).has_value());
    EXPECT_FALSE(form.ListFolderFiles(dir.filePath("a.txt")).has_value()) << "a file is no folder";
}

// Receives the mail link in place of a mail program. QDesktopServices calls the slot by name, so
// the class needs Q_OBJECT and the moc include at the end of the file.
class MailCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

TEST_F(ShellTray, BugReportOpensAMailWithVersionAndKernel)
{
    TfrmStickerMain form;
    MailCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    form.SendBugReport();
    // The handler table belongs to the whole process, so the entry is removed before the local
    // catcher goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));

    ASSERT_EQ(catcher.urls.size(), 1);
    const QUrl url = catcher.urls[0];
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), PV_SUPPORT_ADDRESS);
    const pv::KernelVersion kernel = pv::CurrentKernelVersion();
    // The link carries spaces and brackets in encoded form, so the subject is decoded fully before
    // the comparison.
    EXPECT_EQ(QUrlQuery(url).queryItemValue("subject", QUrl::FullyDecoded),
              QStringLiteral("Pinvale (version %1/%2.%3) bug report")
                  .arg(form.VersionInfo1->FileVersion())
                  .arg(kernel.major)
                  .arg(kernel.minor));
    // Three dots mean a version of four parts, such as 1.2.0.7.
    EXPECT_EQ(form.VersionInfo1->FileVersion().count('.'), 3);
    EXPECT_EQ(pv::BugReportSubject("Pinvale", "1.2.0.7", 5, 1), "Pinvale (version 1.2.0.7/5.1) bug report");
}

TEST_F(ShellTray, SoundsPlayAndStopThroughThePlayer)
{
    TfrmStickerMain form;
    int beeps = 0;
    // Replaces the system beep with a counter, so the fallback can be checked without making a
    // sound.
    form.Player->SetBeep([&beeps] { ++beeps; });
    form.PlaySoundFile(QStringLiteral("/no/such/sound.wav"));
    EXPECT_EQ(beeps, 1) << "a missing file gives the system's sound";
    // A file that could not be played must not stay behind as the current one.
    EXPECT_TRUE(form.Player->CurrentFile().isEmpty());
    // Stopping must also be accepted when nothing is playing.
    form.Board().StopSound();
    EXPECT_FALSE(form.Player->IsPlaying());
}

TEST_F(ShellTray, HelpOpensTopicTen)
{
    QTemporaryDir help;
    ASSERT_TRUE(help.isValid());
    WriteFile(help.filePath("topic-10.html"), "<html><body>Main topic</body></html>");
    SetHelpFilePath(help.path());
    {
        // The inner block ends the form while the temporary help folder and its path setting are
        // still in place.
        TfrmStickerMain form;
        form.Tray().Menu()->Help1->trigger();
        ASSERT_NE(pv::HelpViewer(), nullptr);
        EXPECT_TRUE(pv::HelpViewer()->CurrentPage().toLocalFile().endsWith("/topic-10.html"));
        pv::CloseHelpViewer();
    }
    SetHelpFilePath(QString());
}

TEST_F(ShellTray, AboutOpensOneAboutBox)
{
    TfrmStickerMain form;
    form.Tray().Menu()->miAbout->trigger();
    QPointer<TfrmAbout> first = pv::test::OpenWindow<TfrmAbout>("frmAbout");
    ASSERT_TRUE(first);
    form.Tray().Menu()->miAbout->trigger();
    // The second trigger must bring back the same window object, not an equal new one.
    EXPECT_EQ(pv::test::OpenWindow<TfrmAbout>("frmAbout"), first.data());
    // The manager's "About..." brings the same box.
    form.ShowManager();
    ASSERT_NE(OpenManagerWindow(), nullptr);
    OpenManagerWindow()->miAbout->trigger();
    EXPECT_EQ(pv::test::OpenWindow<TfrmAbout>("frmAbout"), first.data());
    int boxes = 0;
    // OpenWindow returns a single match, so the top-level windows are counted to rule out a second
    // box beside it.
    for (QWidget *window : QApplication::topLevelWidgets())
        boxes += qobject_cast<TfrmAbout *>(window) != nullptr;
    EXPECT_EQ(boxes, 1);
    CloseManager();
    // Deleted directly, so the lookup that follows must find nothing instead of a stale pointer.
    delete first.data();
    EXPECT_EQ(pv::test::OpenWindow<TfrmAbout>("frmAbout"), nullptr);
}

} // namespace

#include "test_shell_tray.moc"

// Whatever shows a hidden note, the tray hint counts it at once.
TEST_F(ShellTray, HintFollowsANoteShownOutsideTheTrayMenu)
{
    struct Case {
        const char *path;
        // Receives both the form and the hidden note, because the balloon path goes through the
        // form while the alarm path needs only the sticker.
        std::function<void(TfrmStickerMain &, TfrmStick *)> show;
    };
    const Case cases[] = {
        {"balloon click",
         [](TfrmStickerMain &form, TfrmStick *s) {
             form.Network().PendingBalloonNoteId = s->ID;
             emit form.Tray().Icon()->messageClicked();
         }},
        // What the alarm tick does to bring a hidden note back.
        {"alarm", [](TfrmStickerMain &, TfrmStick *s) { s->SetVisibleStatus(0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        TfrmStickerMain form;
        Restore(QStringLiteral("shown"));
        TfrmStick *hidden = Restore(QStringLiteral("hidden"), 10, 10, 1);
        // Brings the hint to a known starting text; from here on the test never refreshes it
        // again.
        form.RefreshTrayHint();
        ASSERT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 1\nhidden notes: 1");
        c.show(form, hidden);
        ASSERT_TRUE(hidden->isVisible());
        // The count moves from 1 shown and 1 hidden to 2 shown with no refresh call in between, so
        // the change of visibility must update the hint itself.
        EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 2");
        // The way back is checked too: hiding the note again must restore both lines of the hint.
        hidden->SetVisibleStatus(1);
        EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 1\nhidden notes: 1");
    }
}
