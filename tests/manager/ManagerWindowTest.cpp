// The manager window over real stickers and the real main form: its
// controls, rows and counts, the commands on the selected row and on all
// stickers with their enabling, the search box, the placement kept in
// sticker.ini, and what the main form does with the manager (hot key, tray
// item, refreshes, activation, exit).
#include "app/ShellTestSupport.h"

#include "common/Help.h"
#include "core/StickerLayout.h"
#include "manager/ManagerWindow.h"
#include "settings/SettingsDialog.h"
#include "support/AccessibleWalk.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextDocument>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

using namespace pv::test;

namespace {

// The tests drive the manager through the same actions, keys and signals a user would reach and
// read the outcome from its list, its count labels, the stickers and the stored settings. Stickers
// are put into a real main form, the manager is opened over them from the tray menu or with a
// context the test supplies, and the list is then compared before and after a command. Closing
// defers deletion, so the pending deletions are run before a test looks at what is left or opens
// the next manager. A manager pointer has to be fetched again after a close, and a manager must be
// gone before its main form is.
bool Contains(const QSet<QChar> &set, QChar c)
{
    return set.contains(c);
}

// Fixture that adds the manager helpers to the shell tests. The tests create the main form inside
// the test body, so it is already destroyed when the tear-down runs.
class ManagerTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // This has to come before the base tear-down: it looks at the manager still registered
        // after the test body has ended, and by then the form it belonged to no longer exists.
        EXPECT_EQ(OpenManagerWindow(), nullptr) << "a manager outlived its main form";
        ShellTest::TearDown();
    }

    // Opens the manager the way the tray item does.
    static TfrmManager *Open(TfrmStickerMain &form)
    {
        form.Tray().Menu()->miManager->trigger();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. On failure the caller receives null, and the message here tells why the test then
        // breaks.
        EXPECT_NE(OpenManagerWindow(), nullptr);
        return OpenManagerWindow();
    }

    // Reads one column from top to bottom as the list holds it at this moment, so sorting and the
    // search filter show in the result. An empty list gives an empty result, not a failure.
    static QStringList Column(const TfrmManager &m, int column)
    {
        QStringList cells;
        for (int i = 0; i < m.ListView1->topLevelItemCount(); ++i)
            cells << m.ListView1->topLevelItem(i)->text(column);
        return cells;
    }

    // Builds an alarm for 4 March 2031, 07:45. The time is filled in even when the alarm is off,
    // which lets a test tell "switched off but with a time" from "no time at all".
    static TAlarmRecord Alarm(bool enabled)
    {
        TAlarmRecord alarm;
        alarm.AlarmEnabled = enabled;
        alarm.AlarmTime = EncodeDateTime(QDate(2031, 3, 4), QTime(7, 45));
        return alarm;
    }

    // Closes the manager and then runs the pending deletions, so the window is really destroyed
    // when this returns. Pointers to it are dangling from then on.
    static void CloseManagerNow()
    {
        CloseManager();
        DeleteLaterNow();
    }

    // A manager the test opens with a context of its own.
    QPointer<TfrmManager> m_ownManager;
};

} // namespace

// ---- The window and its controls ----------------------------------------------------------

TEST_F(ManagerTest, OpensWithItsCaptionSizeControlsAndEmptyCounts)
{
    TfrmStickerMain form;
    TfrmManager *m = Open(form);
    EXPECT_EQ(m->windowTitle(), "Pinvale Manager");
    EXPECT_EQ(m->size(), QSize(484, 367));
    EXPECT_EQ(m->minimumSize(), QSize(285, 200));
    EXPECT_TRUE(m->isVisible());
    EXPECT_TRUE(m->AboveNotes()) << "it opens above the notes, which stay on top";
    // Centred on the 1,024 x 768 test screen... or whatever the screen is.
    const QSize screen = pv::ScreenSize();
    // Integer division drops the half pixel: on a 1,024 x 768 screen the position is (540 / 2, 401
    // / 2), that is (270, 200).
    EXPECT_EQ(m->pos(), QPoint((screen.width() - 484) / 2, (screen.height() - 367) / 2));

    QStringList headers;
    for (int i = 0; i < m->ListView1->columnCount(); ++i)
        headers << m->ListView1->headerItem()->text(i);
    EXPECT_EQ(headers, QStringList({"Note", "Status", "Created", "Alarm Time"}));
    EXPECT_GE(m->ListView1->columnWidth(TfrmManager::ColNote), 180);
    EXPECT_EQ(m->ListView1->columnWidth(TfrmManager::ColStatus), 45);

    QStringList buttons;
    // The tool bar also contains buttons Qt makes for itself, such as the overflow button, whose
    // names start with "qt_". Leaving those and the unnamed ones out makes the comparison cover
    // just the manager's own buttons, in order.
    for (QToolButton *b : m->RzToolbar1->findChildren<QToolButton *>()) {
        if (!b->objectName().isEmpty() && !b->objectName().startsWith("qt_"))
            buttons << b->objectName() + "=" + b->text();
    }
    EXPECT_EQ(buttons, QStringList({"btnNew=New", "btnShow=Show", "btnSend=Send", "btnHide=Hide", "btnClose=Close",
                                    "btnOrder=Order", "RzToolButton5=Settings"}));
    EXPECT_EQ(m->RzToolButton5->toolTip(), "Settings");
    EXPECT_EQ(m->RzToolButton5->statusTip(), "Allows you to configure settings");
    // The Order button drops down the pmWindow menu itself, not a copy, so an arrangement
    // triggered in that menu is the one the tool bar offers.
    EXPECT_EQ(m->btnOrder->menu(), m->pmWindow);
    for (QToolButton *b : {m->btnNew, m->btnShow, m->btnSend, m->btnHide, m->btnClose, m->btnOrder, m->RzToolButton5})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();

    EXPECT_EQ(m->HintPanel->text(), "Press F1 for help...");
    EXPECT_EQ(m->stShown->text(), "Shown:0");
    EXPECT_EQ(m->stHidden->text(), "Hidden:0");

    // Menu bar, in order, with the shortcuts the items show.
    QStringList menus;
    // The ampersands that mark mnemonics are taken out, so a caption is compared as the user reads
    // it and a change of mnemonic does not break this check.
    for (QAction *a : m->menuBar()->actions())
        menus << a->text().remove(u'&');
    EXPECT_EQ(menus, QStringList({"File", "View", "Sticker", "?"}));
    QStringList sticker;
    // An entry is the caption, a space and the shortcut. An item without a shortcut therefore ends
    // in a space, as in "Show ", and a separator becomes "-".
    for (QAction *a : m->miSticker->actions())
        sticker << (a->isSeparator() ? QStringLiteral("-") : a->text().remove(u'&') + " " + a->shortcut().toString());
    EXPECT_EQ(sticker, QStringList({"Show ", "Send F9", "Alarm Settings... Ctrl+A", "Hide Ctrl+H", "Close Ctrl+Del",
                                    "Restore Closed Note Ctrl+Shift+T", "Recently Closed ", "-", "Order ", "-", "Show Hidden Ctrl+Alt+S", "Hide All Ctrl+Alt+H", "-",
                                    "Close All... "}));
    EXPECT_EQ(m->Saveall1->shortcut().toString(), "Ctrl+S");
    EXPECT_EQ(m->Help1->shortcut().toString(), "F1");
    EXPECT_EQ(m->CloseManager1->statusTip(), "Close Pinvale Manager window");
    EXPECT_EQ(m->miAbout->statusTip(), "About Pinvale...");

    // Nothing selected: the row commands are off.
    for (QToolButton *b : {m->btnShow, m->btnSend, m->btnHide, m->btnClose})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // New and the Order button stay on even with no sticker at all, unlike the Order item of the
    // Sticker menu, which is off until there are two stickers.
    EXPECT_TRUE(m->btnNew->isEnabled());
    EXPECT_TRUE(m->btnOrder->isEnabled());
    CloseManagerNow();
}

TEST_F(ManagerTest, AtMostOneManagerAndTheHotKeyBringsTheSameOneForward)
{
    TfrmStickerMain form;
    EXPECT_TRUE(form.Tray().Menu()->miManager->isEnabled());
    TfrmManager *first = Open(form);
    form.WMHotKey(HotKeyManager);
    EXPECT_EQ(OpenManagerWindow(), first);
    // Being the registered manager is not enough: a second window could exist without being
    // registered. So the top-level widgets are searched too, first for this pointer and then for
    // anything of the manager's class.
    EXPECT_EQ(QApplication::topLevelWidgets().count(first), 1);
    int managers = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        managers += qobject_cast<TfrmManager *>(w) ? 1 : 0;
    EXPECT_EQ(managers, 1);

    first->CloseManager1->trigger();
    // The lookup is null before the pending deletions have run, so a closing manager already
    // counts as gone. Without that, a hot key pressed at this moment would bring a dying window
    // forward.
    EXPECT_EQ(OpenManagerWindow(), nullptr);
    DeleteLaterNow();
    form.WMHotKey(HotKeyManager);
    ASSERT_NE(OpenManagerWindow(), nullptr);
    CloseManagerNow();
}

TEST_F(ManagerTest, HintPanelShowsTheLongPartOfEachHint)
{
    TfrmStickerMain form;
    TfrmManager *m = Open(form);
    // Qt passes a status tip event up from a widget to its parents. The three events go to a tool
    // button, to the window itself and to the list, and they must all end in the same hint panel.
    QStatusTipEvent settings(m->RzToolButton5->statusTip());
    QApplication::sendEvent(m->RzToolButton5, &settings);
    EXPECT_EQ(m->HintPanel->text(), "Allows you to configure settings");
    QStatusTipEvent hide(m->miHide->statusTip());
    QApplication::sendEvent(m, &hide);
    EXPECT_EQ(m->HintPanel->text(), "Hide selected sticker");
    // An empty tip is what Qt sends when the pointer leaves an item, and it brings the standing
    // text back. The braces matter: with round brackets the line would declare a function.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(m->ListView1, &none);
    EXPECT_EQ(m->HintPanel->text(), "Press F1 for help...");
    CloseManagerNow();
}

TEST_F(ManagerTest, F1OpensTheManagerHelpTopic)
{
    // The help path is set for the whole program, not for this form, so it has to be there before
    // F1 is pressed and is emptied again at the end for the tests that follow.
    SetHelpFilePath(QStringLiteral(PV_PROJECT_HELP_DIR));
    TfrmStickerMain form;
    TfrmManager *m = Open(form);
    // Shortcuts work in the active window, so the key must wait until the manager has been
    // activated.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    // The key goes to the list rather than to the window, which shows that F1 leads to the
    // manager's topic from the control that has the focus.
    QTest::keyClick(m->ListView1, Qt::Key_F1);
    ASSERT_NE(pv::HelpViewer(), nullptr);
    EXPECT_TRUE(pv::HelpViewer()->CurrentPage().path().endsWith("/topic-160.html"))
        << pv::HelpViewer()->CurrentPage().toString().toStdString();
    pv::CloseHelpViewer();
    SetHelpFilePath(QString());
    CloseManagerNow();
}

// ---- Rows and counts -----------------------------------------------------------------------

TEST_F(ManagerTest, RowsMirrorTheStickersInListOrderWithStatusAndCounts)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("one"));
    Restore(QStringLiteral("two"));
    Restore(QStringLiteral("three"));
    // The fourth argument is the visible status: 0 is shown and 1 is hidden. This sticker gives
    // the "H" row and is the one counted under Hidden.
    Restore(QStringLiteral("four"), 10, 10, 1);
    TfrmManager *m = Open(form);
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"one", "two", "three", "four"}));
    EXPECT_EQ(Column(*m, TfrmManager::ColStatus), QStringList({"V", "V", "V", "H"}));
    EXPECT_EQ(Column(*m, TfrmManager::ColCreated), QStringList(4, "1.2.2024 (10:00)"));
    EXPECT_EQ(m->stShown->text(), "Shown:3");
    EXPECT_EQ(m->stHidden->text(), "Hidden:1");
    // One row image per sticker, each the sticker's own caption symbol.
    ASSERT_EQ(m->RowImages().size(), 4);
    // Comparing images compares pixels, so the row picture may be a separate pixmap as long as it
    // looks the same as the sticker's symbol.
    EXPECT_EQ(m->RowImages()[0].toImage(), form.Board().StickerList()[0]->btnSys->Picture().toImage());
    CloseManagerNow();
}

TEST_F(ManagerTest, LineBreaksOfAnEditedAndARestoredNoteBothShowAsASpace)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("a\nb")); // as the store hands it back
    TfrmManager *m = Open(form);
    TfrmStick *edited = NewSticker(Stickers(), QPoint());
    // A new sticker starts in edit mode, which the key presses below depend on.
    ASSERT_EQ(edited->EditState, 1);
    QTest::keyClicks(edited->Memo1, QStringLiteral("a"));
    // Control with Return puts a line break into the note, while a plain Return ends the edit. The
    // edited note holds "\r\n" and the restored one "\n"; both must become a single space, so
    // "\r\n" may not turn into two.
    QTest::keyClick(edited->Memo1, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(edited->Memo1, QStringLiteral("b"));
    QTest::keyClick(edited->Memo1, Qt::Key_Return);
    ASSERT_EQ(edited->Note(), "a\r\nb");
    // The end of the edit refreshed the list.
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"a b", "a b"}));
    CloseManagerNow();
}

TEST_F(ManagerTest, ANoteThatLooksLikeMarkupShowsAsItIsInItsRowToolTip)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("<h1>big</h1> & <a href=\"x\">link</a>"));
    Restore(QStringLiteral("plain & simple"));
    TfrmManager *m = Open(form);
    ASSERT_EQ(m->ListView1->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const QTreeWidgetItem *item = m->ListView1->topLevelItem(i);
        const QString tip = item->toolTip(TfrmManager::ColNote);
        QString shown = tip;
        // Qt decides in the same way whether a tool tip is plain text or markup, so the test does
        // what the tool tip would do. A tip taken for markup is rendered and read back as text;
        // another is compared as it stands, and an escape such as "&amp;" left in it would fail.
        if (Qt::mightBeRichText(tip)) {
            QTextDocument document;
            document.setHtml(tip);
            shown = document.toPlainText();
        }
        EXPECT_EQ(shown, item->text(TfrmManager::ColNote));
    }
    CloseManagerNow();
}

TEST_F(ManagerTest, AlarmColumnAndSymbolOnlyWhenTheAlarmIsOn)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("alarm off, time set"), 10, 10, 0, 1, 1, Alarm(false));
    Restore(QStringLiteral("alarm on"), 10, 10, 0, 1, 1, Alarm(true));
    TfrmManager *m = Open(form);
    const TDateTime t = Alarm(true).AlarmTime;
    // The first sticker has a time but its alarm is off, so its cell stays empty: the column
    // follows the switch and not the time.
    EXPECT_EQ(Column(*m, TfrmManager::ColAlarm), QStringList({QString(), DateToStr(t) + " (07:45)"}));
    EXPECT_FALSE(m->ListView1->topLevelItem(0)->data(0, TfrmManager::AlarmSymbolRole).toBool());
    EXPECT_TRUE(m->ListView1->topLevelItem(1)->data(0, TfrmManager::AlarmSymbolRole).toBool());
    // The state image is drawn only for the alarmed row: its left part differs.
    const QImage off = m->ListView1->topLevelItem(0)->icon(0).pixmap(34, 16).toImage();
    const QImage on = m->ListView1->topLevelItem(1)->icon(0).pixmap(34, 16).toImage();
    // The icon is 34 pixels wide and the first 16 columns hold the alarm symbol. One pixel that is
    // not fully transparent is enough for the slot to count as filled.
    auto stateSlotIsEmpty = [](const QImage &icon) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (qAlpha(icon.pixel(x, y)) != 0)
                    return false;
        return true;
    };
    EXPECT_TRUE(stateSlotIsEmpty(off));
    EXPECT_FALSE(stateSlotIsEmpty(on));
    CloseManagerNow();
}

TEST_F(ManagerTest, ListFollowsNewAndClosedStickersAndLoadedNotes)
{
    TfrmStickerMain form;
    TfrmManager *m = Open(form);
    ASSERT_EQ(m->ListView1->topLevelItemCount(), 0);
    // The tracked pointer turns null when the sticker is deleted, which proves below that the
    // closed sticker is really gone and not just hidden.
    QPointer<TfrmStick> made = NewSticker(Stickers(), QPoint());
    // No refresh is asked for here: making the sticker is enough for the open manager to gain its
    // row, and closing it is enough to lose it.
    EXPECT_EQ(m->ListView1->topLevelItemCount(), 1);
    made->close();
    DeleteLaterNow();
    ASSERT_TRUE(made.isNull());
    EXPECT_EQ(m->ListView1->topLevelItemCount(), 0);

    // The stored count of 2 makes Note0 and Note1 be read. Only the second has a visible status,
    // so the first falls back to being shown and exactly one is counted as hidden.
    WriteFile(IniPath, "[Configuration]\nwincount=2\n[Winlist]\nNote0=stored one\nNote1=stored two\nVisibleStatus1=1\n");
    form.LoadNotes();
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"stored one", "stored two"}));
    EXPECT_EQ(m->stHidden->text(), "Hidden:1");
    CloseManagerNow();
}

// ---- Enabling ------------------------------------------------------------------------------

TEST_F(ManagerTest, RowCommandsNeedASelectionAndSendNeedsTheNetworkAndItsDialog)
{
    TfrmStickerMain form;
    form.Settings.NetworkEnabled = true;
    // A program without its send dialog.
    form.StickerContext().Windows.RunSendDialog = nullptr;
    Restore(QStringLiteral("one"));
    TfrmManager *m = Open(form);
    m->SelectRow(0);
    EXPECT_TRUE(m->btnShow->isEnabled());
    EXPECT_TRUE(m->btnHide->isEnabled());
    EXPECT_TRUE(m->btnClose->isEnabled());
    // No send dialog in the program: Send stays greyed even with the network on.
    EXPECT_FALSE(m->btnSend->isEnabled());
    // Stands in for the user opening the menu. The items are brought up to date at that moment, so
    // a test has to emit this before it reads their enabling.
    emit m->miSticker->aboutToShow();
    EXPECT_TRUE(m->miAlarmSettings->isEnabled());
    EXPECT_FALSE(m->miSend->isEnabled());
    // Triggering a disabled action does nothing, but SendSelected can be called directly as well.
    // Both have to return quietly although there is no dialog to run.
    m->miSend->trigger();
    m->SendSelected();
    CloseManagerNow();

    // With a send dialog it follows NetworkEnabled, whichever way it is reached.
    QList<TfrmStick *> sent;
    pv::ManagerContext c = form.ManagerContextFor();
    c.RunSendDialog = [&](TfrmStick *s) { sent << s; };
    // The setting is switched after the context was built, off here and on again below. The
    // manager has to look at the current value and not at one remembered from the time it was
    // opened.
    form.Settings.NetworkEnabled = false;
    m = ShowManager(m_ownManager, c);
    m->SelectRow(0);
    EXPECT_FALSE(m->btnSend->isEnabled());
    m->SendSelected();
    EXPECT_TRUE(sent.isEmpty());
    form.Settings.NetworkEnabled = true;
    // The new setting reaches the button when the list is refreshed and a row is selected again;
    // both steps are needed before Send can be clicked.
    m->RefreshList();
    EXPECT_FALSE(m->btnSend->isEnabled()); // the rebuild cleared the selection
    m->SelectRow(0);
    EXPECT_TRUE(m->btnSend->isEnabled());
    m->btnSend->click();
    // The dialog gets the sticker of the selected row, and exactly once. The earlier SendSelected
    // with the network off left no entry.
    EXPECT_EQ(sent, QList<TfrmStick *>({form.Board().StickerList()[0]}));
    CloseManagerNow();
}

TEST_F(ManagerTest, OrderHideAllShowHiddenAndCloseAllFollowTheStickers)
{
    struct Case
    {
        int shown, hidden;
        bool order, hideAll, showHidden, closeAll;
    };
    // Order needs two stickers, and hidden ones count: 0 shown and 2 hidden is enough. Hide All
    // needs a shown sticker, Show Hidden a hidden one, and Close All a sticker of either kind.
    const Case cases[] = {
        {0, 0, false, false, false, false},
        {1, 0, false, true, false, true},
        {2, 0, true, true, false, true},
        {0, 2, true, false, true, true}, // every sticker hidden
        {1, 1, true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " shown, " << c.hidden << " hidden");
        // Created inside the loop, so a case starts with no stickers left from the one before. The
        // manager is closed at the end of the round, before this form goes.
        TfrmStickerMain form;
        for (int i = 0; i < c.shown; ++i)
            Restore(QStringLiteral("shown"));
        for (int i = 0; i < c.hidden; ++i)
            Restore(QStringLiteral("hidden"), 10, 10, 1);
        TfrmManager *m = Open(form);
        emit m->miSticker->aboutToShow();
        EXPECT_EQ(m->miOrder->isEnabled(), c.order);
        EXPECT_EQ(m->miHideAll->isEnabled(), c.hideAll);
        EXPECT_EQ(m->miShowHidden->isEnabled(), c.showHidden);
        EXPECT_EQ(m->miCloseAll->isEnabled(), c.closeAll);
        // No row was selected, so Show stays off however many stickers there are.
        EXPECT_FALSE(m->miShow->isEnabled());
        CloseManagerNow();
    }
}

TEST_F(ManagerTest, SettingsAndAddressBookOpenTheirWindows)
{
    TfrmStickerMain form;
    TfrmManager *m = Open(form);
    EXPECT_TRUE(m->RzToolButton5->isEnabled());
    EXPECT_TRUE(m->Settings1->isEnabled());
    EXPECT_TRUE(m->AddressBook1->isEnabled());
    m->Settings1->trigger();
    ASSERT_NE(OpenSettingsWindow(), nullptr);
    EXPECT_TRUE(OpenSettingsWindow()->isVisible());
    // The real settings window is closed before the second half, where the two hooks are replaced
    // by counters and no window is to open.
    CloseSettings();
    CloseManagerNow();

    int settings = 0;
    int book = 0;
    // With the hooks replaced, the button and the menu item have to go the same way: one click and
    // one trigger make two settings calls, while the address book is asked for once.
    form.OpenSettingsDialog = [&] { ++settings; };
    form.OpenAddressBookEditor = [&] { ++book; };
    m = Open(form);
    EXPECT_TRUE(m->RzToolButton5->isEnabled());
    EXPECT_TRUE(m->AddressBook1->isEnabled());
    m->RzToolButton5->click();
    m->Settings1->trigger();
    m->AddressBook1->trigger();
    EXPECT_EQ(settings, 2);
    EXPECT_EQ(book, 1);
    CloseManagerNow();
}

// ---- Show, Hide, Close, Alarm Settings ---------------------------------------------------------

TEST_F(ManagerTest, NoteColumnTakesTheFreeWidth)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("a note long enough to want more room than one hundred and eighty pixels give it"));
    TfrmManager *m = Open(form);
    const auto columnsWidth = [m] {
        int sum = 0;
        for (int i = 0; i < m->ListView1->columnCount(); ++i)
            sum += m->ListView1->columnWidth(i);
        return sum;
    };
    // The widths shrink and then grow again, so the Note column has to give up room and also take
    // it back. Ending at 1000 leaves the wide window that the checks after the loop rely on.
    for (const int width : {1000, 700, 484, 1000}) {
        m->resize(width, 400);
        QCoreApplication::processEvents();
        const int viewport = m->ListView1->viewport()->width();
        const int note = m->ListView1->columnWidth(TfrmManager::ColNote);
        // The columns can fill the list exactly just when what the others leave is at least the
        // minimum for "Note". In a narrower list "Note" stops at its minimum, the columns are
        // wider than the view, and the first check does not apply.
        if (viewport - (columnsWidth() - note) >= TfrmManager::NoteColumnMinWidth)
            EXPECT_EQ(columnsWidth(), viewport) << "no empty space beside the columns at " << width;
        EXPECT_GE(note, TfrmManager::NoteColumnMinWidth) << width;
    }
    EXPECT_GT(m->ListView1->columnWidth(TfrmManager::ColNote), 500) << "wide window, wide note column";

    // Another column dragged wider: "Note" gives up the width.
    const int before = m->ListView1->columnWidth(TfrmManager::ColNote);
    m->ListView1->setColumnWidth(TfrmManager::ColCreated, m->ListView1->columnWidth(TfrmManager::ColCreated) + 50);
    // The sum of the widths stays the same, so 50 pixels more in "Created" are 50 fewer in "Note".
    // This holds as soon as the width is set, without events being processed first.
    EXPECT_EQ(m->ListView1->columnWidth(TfrmManager::ColNote), before - 50);
    CloseManagerNow();
}

TEST_F(ManagerTest, ShowOnTheOnlyVisibleNoteRaisesItWithoutThePulse)
{
    TfrmStickerMain form;
    TfrmStick *only = Restore(QStringLiteral("only"));
    QList<QWidget *> pulsed;
    pv::ManagerContext c = form.ManagerContextFor();
    // Records the widget instead of animating it, so the test can tell whether a pulse was asked
    // for and on which sticker.
    c.Pulse = [&](QWidget *w) { pulsed << w; };
    TfrmManager *m = ShowManager(m_ownManager, c);
    m->SelectRow(0);
    m->btnShow->click();
    EXPECT_TRUE(pulsed.isEmpty());
    EXPECT_TRUE(only->isVisible());

    // With a second sticker the same command draws the eye with the pulse.
    TfrmStick *other = Restore(QStringLiteral("other"));
    // Brings the row of the sticker just restored into the list before row 1 is selected.
    m->RefreshList();
    m->SelectRow(1);
    m->ShowSelected();
    EXPECT_EQ(pulsed, QList<QWidget *>({other}));
    CloseManagerNow();
}

TEST_F(ManagerTest, ShowBringsTheNoteInFrontOfTheManagerWithTheFocus)
{
    TfrmStickerMain form;
    TfrmStick *normal = Restore(QStringLiteral("normal"));
    TfrmStick *rolled = Restore(QStringLiteral("rolled"), 10, 10, 0, 2, 1);
    TfrmStick *hidden = Restore(QStringLiteral("hidden"), 10, 10, 1);
    // A note that is not on top would stay under a manager above the notes.
    normal->SetStayOnTop(false);
    TfrmManager *m = Open(form);
    // Three ways for a note to come forward: a plain visible one is pulsed, a rolled one is
    // restored and a hidden one is shown. The row numbers stay valid because showing a note does
    // not reorder the list.
    const struct {
        const char *name;
        TfrmStick *note;
        int row;
    } cases[] = {{"pulse", normal, 0}, {"restore", rolled, 1}, {"hidden", hidden, 2}};
    for (const auto &c : cases) {
        // The round before left a note active and the manager no longer above the notes.
        // Activating the manager again restores the starting position, otherwise the last check of
        // the round would prove nothing.
        m->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m)) << c.name;
        ASSERT_TRUE(m->AboveNotes()) << c.name;
        m->SelectRow(c.row);
        m->ShowSelected();
        EXPECT_TRUE(c.note->isVisible()) << c.name;
        EXPECT_TRUE(QTest::qWaitForWindowActive(c.note)) << c.name;
        EXPECT_FALSE(m->AboveNotes()) << c.name;
    }
    // The note was brought forward without its own stay-on-top setting being changed.
    EXPECT_FALSE(normal->StayOnTop());

    // Back in the manager, it is above the notes again.
    m->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    EXPECT_TRUE(m->AboveNotes());
    CloseManagerNow();
}

TEST_F(ManagerTest, ShowOnASlidOrRolledNoteBringsItBackInPlaceAndFull)
{
    TfrmStickerMain form;
    // The last two arguments are the form status, where 2 is rolled up, and the position status,
    // where 2 is slid away. In both, 1 is the normal state that Show has to bring back.
    TfrmStick *rolled = Restore(QStringLiteral("rolled"), 10, 10, 0, 2, 1);
    TfrmStick *slid = Restore(QStringLiteral("slid"), 100, 10, 0, 1, 2);
    ASSERT_EQ(rolled->FormStatus, 2);
    ASSERT_EQ(slid->PosStatus, 2);
    TfrmManager *m = Open(form);
    m->SelectRow(0);
    m->ShowSelected();
    EXPECT_EQ(rolled->FormStatus, 1);
    m->SelectRow(1);
    m->ShowSelected();
    EXPECT_EQ(slid->PosStatus, 1);
    // The slid note returns to the place it was restored with, not to wherever it had slid.
    EXPECT_EQ(slid->x(), 100);
    CloseManagerNow();
}

TEST_F(ManagerTest, ShowOnAHiddenNoteShowsItRefreshesAndKeepsTheRowSelected)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("first"));
    TfrmStick *hidden = Restore(QStringLiteral("hidden"), 10, 10, 1);
    Restore(QStringLiteral("third"));
    TfrmManager *m = Open(form);
    ASSERT_EQ(Column(*m, TfrmManager::ColStatus), QStringList({"V", "H", "V"}));
    m->SelectRow(1);
    m->miShow->trigger();
    EXPECT_TRUE(hidden->isVisible());
    EXPECT_EQ(hidden->VisibleStatus, 0);
    EXPECT_EQ(Column(*m, TfrmManager::ColStatus), QStringList({"V", "V", "V"}));
    EXPECT_EQ(m->stShown->text(), "Shown:3");
    // A refresh rebuilds the rows and clears the selection, so Show has to select the row again.
    // Without that a second command on the same note would find nothing selected.
    EXPECT_EQ(m->SelectedRow(), 1);
    EXPECT_EQ(m->SelectedSticker(), hidden);
    // The tray hint has a line for a count that is not zero: with three shown and none hidden, no
    // line for hidden notes appears.
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nshown notes : 3");
    CloseManagerNow();
}

TEST_F(ManagerTest, DoubleClickAndEnterInTheListShowTheSelectedNote)
{
    TfrmStickerMain form;
    TfrmStick *a = Restore(QStringLiteral("a"), 10, 10, 1);
    TfrmStick *b = Restore(QStringLiteral("b"), 10, 10, 1);
    TfrmManager *m = Open(form);
    m->SelectRow(0);
    QTest::keyClick(m->ListView1, Qt::Key_Return);
    EXPECT_TRUE(a->isVisible());
    m->SelectRow(1);
    // The signal is emitted directly in place of a real double click. The row is selected first,
    // since Show acts on the selection.
    emit m->ListView1->itemDoubleClicked(m->ListView1->topLevelItem(1), 0);
    EXPECT_TRUE(b->isVisible());
    CloseManagerNow();
}

TEST_F(ManagerTest, HideHidesTheNoteKeepsTheRowAndAlwaysRefreshesTheTrayHint)
{
    TfrmStickerMain form;
    TfrmStick *shown = Restore(QStringLiteral("shown"));
    TfrmStick *hidden = Restore(QStringLiteral("hidden"), 10, 10, 1);
    int hints = 0;
    QObject::connect(&form.Board(), &pv::StickerBoard::visibilityChanged, [&] { ++hints; });
    // The comma runs the opening first and then fetches the manager it made.
    TfrmManager *m = (form.ShowManager(), OpenManagerWindow());
    // Control with H is a shortcut and works in the active window, so the test waits for
    // activation before pressing it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));

    m->SelectRow(0);
    QTest::keyClick(m->ListView1, Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_EQ(shown->VisibleStatus, 1);
    EXPECT_EQ(Column(*m, TfrmManager::ColStatus), QStringList({"H", "H"}));
    EXPECT_EQ(m->SelectedRow(), 0);
    EXPECT_GE(hints, 1);
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nhidden notes: 2");

    // Already hidden: nothing changes, but the tray hint is still set.
    form.Tray().Icon()->setToolTip(QString());
    hints = 0;
    m->SelectRow(1);
    m->HideSelected();
    EXPECT_EQ(hidden->VisibleStatus, 1);
    EXPECT_EQ(m->SelectedRow(), 1);
    // One notice goes out although the sticker was hidden already. The main form needs it to set
    // the tray hint.
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(form.Tray().Icon()->toolTip(), "Pinvale\nhidden notes: 2");
    hints = 0;

    // No row: nothing at all, also through the shortcut.
    m->ListView1->clearSelection();
    // The four commands are called directly, past the disabled buttons, so they have to check for
    // a missing selection themselves. No notice and no change of visibility may result.
    m->HideSelected();
    m->ShowSelected();
    m->AlarmForSelected();
    m->CloseSelected();
    EXPECT_EQ(hints, 0);
    EXPECT_FALSE(hidden->isVisible());
    CloseManagerNow();
}

TEST_F(ManagerTest, CloseRemovesTheRowAndARefusedCloseKeepsIt)
{
    TfrmStickerMain form;
    // With this setting a sticker whose alarm is on asks before it closes, which gives the test a
    // close that can be refused.
    form.Settings.CloseNoteWithAlarm = true;
    Restore(QStringLiteral("plain"));
    TAlarmRecord alarm = Alarm(true);
    // Replaces the fixed time by one a day ahead, since a TDateTime counts in days.
    alarm.AlarmTime = Now() + 1.0;
    QPointer<TfrmStick> alarmed = Restore(QStringLiteral("alarmed"), 10, 10, 0, 1, 1, alarm);
    TfrmManager *m = Open(form);

    m->SelectRow(0);
    m->btnClose->click();
    DeleteLaterNow();
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"alarmed"}));

    // Closing the first sticker moved this one up from row 1 to row 0 and left it unselected, so
    // it has to be selected anew.
    m->SelectRow(0);
    // The answer has to be arranged before the command, because the command does not return until
    // its question has been answered.
    Answer(Reply::No, false); // the alarmed sticker's own question
    m->CloseSelected();
    // Run even though the close was refused: a sticker wrongly marked for deletion would vanish
    // here, and the next check would notice.
    DeleteLaterNow();
    ASSERT_FALSE(alarmed.isNull());
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"alarmed"}));
    CloseManagerNow();
}

TEST_F(ManagerTest, AlarmSettingsShowsTheNoteGlidesItAndOpensOneAlarmWindow)
{
    TfrmStickerMain form;
    // Hidden and rolled up at once, so the command has to undo both before the alarm window can be
    // placed beside a full note.
    TfrmStick *s = Restore(QStringLiteral("rolled and hidden"), 10, 10, 1, 2, 1);
    TfrmManager *m = Open(form);
    m->SelectRow(0);
    ASSERT_TRUE(m->miAlarmSettings->isEnabled());
    m->miAlarmSettings->trigger();
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->FormStatus, 1);
    EXPECT_EQ(s->PosStatus, 1);
    EXPECT_EQ(m->ListView1->topLevelItem(0)->text(TfrmManager::ColStatus), "V");
    // The expected corner is worked out from the screen and the size of the sticker's bitmap. The
    // sticker is there when the command returns, so no waiting is needed.
    EXPECT_EQ(s->pos(), pv::AlarmSettingsCorner(pv::ScreenSize(), s->BodyBitmap.size()));
    ASSERT_FALSE(s->AlarmWindow.isNull());
    QWidget *window = s->AlarmWindow;

    // An alarm window that is open already is left as it is, and so is what
    // was typed into it; the sticker glides back to the same place.
    s->move(5, 5);
    m->SelectRow(0);
    m->AlarmForSelected();
    // The same pointer shows that the second call reused the open window and did not put a new one
    // in its place.
    EXPECT_EQ(s->AlarmWindow.data(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(s->pos(), pv::AlarmSettingsCorner(pv::ScreenSize(), s->BodyBitmap.size()));
    s->AlarmWindow->close();
    DeleteLaterNow();
    CloseManagerNow();
}

TEST_F(ManagerTest, CommandsOnAllStickersGoToTheMainForm)
{
    TfrmStickerMain form;
    // Keeps Close All from asking for confirmation, which would hold up the test further down.
    form.Settings.CloseAllNotesConfirm = false;
    Restore(QStringLiteral("a"));
    Restore(QStringLiteral("b"), 10, 10, 1);
    TfrmManager *m = Open(form);

    m->miShowHidden->trigger();
    EXPECT_EQ(Column(*m, TfrmManager::ColStatus), QStringList({"V", "V"}));
    // Show Hidden has just changed what is possible. The menu is brought up to date as if it were
    // opened, because triggering an item that is still disabled would do nothing.
    emit m->miSticker->aboutToShow();
    m->miHideAll->trigger();
    EXPECT_EQ(Column(*m, TfrmManager::ColStatus), QStringList({"H", "H"}));

    // Cascade from the tool bar's drop-down places the shown stickers.
    form.Board().ShowHiddenNotes();
    m->pmCascade->trigger();
    // A cascade puts the next sticker 15 pixels to the right and 20 down. Both stickers must be
    // shown for this, hence the call to show them after Hide All.
    EXPECT_EQ(form.Board().StickerList()[1]->pos() - form.Board().StickerList()[0]->pos(), QPoint(15, 20));

    // New makes a sticker that the list shows at once.
    m->btnNew->click();
    EXPECT_EQ(m->ListView1->topLevelItemCount(), 3);

    // Save All writes the store and closes nothing.
    m->Saveall1->trigger();
    // The count covers the two restored stickers and the new one, though nothing has been typed
    // into it.
    EXPECT_EQ(Store().ReadInteger("Configuration", "wincount", -1), 3);
    EXPECT_EQ(form.Board().StickerList().size(), 3);

    emit m->miSticker->aboutToShow();
    m->miCloseAll->trigger();
    DeleteLaterNow();
    EXPECT_EQ(m->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(m->stShown->text(), "Shown:0");
    CloseManagerNow();
}

TEST_F(ManagerTest, ShowHiddenAndTheArrangementsMakeTheManagerActiveAgain)
{
    TfrmStickerMain form;
    TfrmStick *a = Restore(QStringLiteral("a"));
    Restore(QStringLiteral("b"), 10, 10, 1);
    TfrmManager *m = Open(form);
    // The commands are called on the board and not through the manager's menu, so the manager has
    // to come back whichever way they are started. Show Hidden goes first and gives the
    // arrangements two visible stickers.
    for (auto command : {&pv::StickerBoard::ShowHiddenNotes, &pv::StickerBoard::TileSideBySide,
                         &pv::StickerBoard::TileTopAndBottom, &pv::StickerBoard::CascadeNotes}) {
        // A sticker takes the focus first. If the manager were still active, finding it active
        // afterwards would say nothing about the command.
        a->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == a; }, 2000));
        (form.Board().*command)();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == m; }, 2000));
    }
    CloseManagerNow();
}

TEST_F(ManagerTest, HeaderClicksSortTheRowsAndTheSelectedNoteStaysSelected)
{
    TfrmStickerMain form;
    auto at = [](int y, int mo, int d, int h, int mi) { return EncodeDateTime(QDate(y, mo, d), QTime(h, mi)); };
    TfrmStick *banana = Restore(QStringLiteral("banana"));
    // The three captions cover two ways a date is written on a sticker and a text that is no date.
    // The list has to read the first two and pass the third on unchanged.
    banana->lblDateTime->setText(DateTimeToStr(at(2024, 3, 1, 9, 0))); // as a welcome note has it
    TfrmStick *apple = Restore(QStringLiteral("Apple"), 10, 10, 1, 1, 1, Alarm(true));
    apple->lblDateTime->setText(pv::CreationCaption(at(2024, 1, 5, 8, 30))); // as a new note has it
    TfrmStick *cherry = Restore(QStringLiteral("cherry"));
    cherry->lblDateTime->setText(QStringLiteral("no date"));
    TfrmManager *m = Open(form);
    QHeaderView *header = m->ListView1->header();
    // Clicks on the header itself, so the whole way from the mouse to the sorted rows is used. The
    // point lies 5 pixels inside the column and halfway down.
    auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"banana", "Apple", "cherry"})) << "list order first";
    // One format in "Created", whichever way the note was made.
    EXPECT_EQ(Column(*m, TfrmManager::ColCreated),
              QStringList({DateToStr(at(2024, 3, 1, 9, 0)) + " (09:00)", DateToStr(at(2024, 1, 5, 8, 30)) + " (08:30)",
                           "no date"}));

    m->SelectRow(0); // banana
    clickHeader(TfrmManager::ColNote);
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"Apple", "banana", "cherry"}));
    EXPECT_EQ(header->sortIndicatorSection(), int(TfrmManager::ColNote));
    // The selection belongs to the sticker, not to the row number: banana moves from row 0 to row
    // 1 and stays selected.
    EXPECT_EQ(m->SelectedSticker(), banana);
    EXPECT_EQ(m->SelectedRow(), 1);
    clickHeader(TfrmManager::ColNote);
    // A second click on the same column turns the order round, while a click on another column
    // starts ascending again, as the next step shows.
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"cherry", "banana", "Apple"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    clickHeader(TfrmManager::ColCreated);
    // Sorted by date, not by text: as text "1.3.2024" would come before "5.1.2024" and put banana
    // first. The caption without a date goes to the end.
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"Apple", "banana", "cherry"}));
    clickHeader(TfrmManager::ColStatus);
    EXPECT_EQ(Column(*m, TfrmManager::ColStatus), QStringList({"H", "V", "V"}));
    clickHeader(TfrmManager::ColAlarm);
    // Compared as text, the empty cells would come first. Here a row with an alarm goes before the
    // rows without one.
    EXPECT_EQ(Column(*m, TfrmManager::ColNote).first(), "Apple") << "the only alarm comes first";

    // The row commands work on the sorted rows; a refresh keeps the order.
    m->SelectRow(0);
    EXPECT_EQ(m->SelectedSticker(), apple);
    m->ShowSelected();
    EXPECT_TRUE(apple->isVisible());
    clickHeader(TfrmManager::ColNote);
    NewSticker(Stickers(), QPoint());
    // The new sticker has an empty note, which sorts before the others. It takes its sorted place
    // at once instead of being added at the end.
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"", "Apple", "banana", "cherry"}));
    EXPECT_EQ(m->Sort(), (pv::ManagerSort{TfrmManager::ColNote, Qt::AscendingOrder}));
    CloseManagerNow();
}

TEST_F(ManagerTest, DateColumnsKeepTheirWidthsWhenASearchFindsNothing)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("with alarm"), 10, 10, 0, 1, 1, Alarm(true));
    Restore(QStringLiteral("plain"));
    TfrmManager *m = Open(form);
    // Both widths are taken while the row with the alarm is in the list, so they are the values
    // that must not shrink when that row is filtered out.
    const int created = m->ListView1->columnWidth(TfrmManager::ColCreated);
    const int alarm = m->ListView1->columnWidth(TfrmManager::ColAlarm);
    const QFontMetrics metrics(m->ListView1->font());
    EXPECT_GE(created, metrics.horizontalAdvance(m->ListView1->topLevelItem(0)->text(TfrmManager::ColCreated)));
    EXPECT_GE(alarm, metrics.horizontalAdvance(m->ListView1->topLevelItem(0)->text(TfrmManager::ColAlarm)));
    // The first search empties the list, the second leaves the row without an alarm, and the empty
    // text brings both rows back. A width fitted to the visible rows would change along the way.
    for (const char *search : {"no such note", "plain", ""}) {
        m->edSearch->setText(QString::fromLatin1(search));
        EXPECT_EQ(m->ListView1->columnWidth(TfrmManager::ColCreated), created) << search;
        EXPECT_EQ(m->ListView1->columnWidth(TfrmManager::ColAlarm), alarm) << search;
    }
    // Dragged wider, a column stays so through refreshes.
    m->ListView1->setColumnWidth(TfrmManager::ColCreated, created + 50);
    m->RefreshList();
    EXPECT_EQ(m->ListView1->columnWidth(TfrmManager::ColCreated), created + 50);
    CloseManagerNow();
}

// ---- Above the notes -------------------------------------------------------------------------

TEST_F(ManagerTest, OpensAboveTheNotesAndIsOrdinaryWhileAnotherProgramIsUsed)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("on top"));
    TfrmManager *m = Open(form);
    EXPECT_TRUE(m->AboveNotes());
    EXPECT_TRUE(m->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Stands in for the user going to another program. The manager then has to give up its place,
    // or it would cover that program's windows as well.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(m->AboveNotes());
    EXPECT_FALSE(m->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // QWidget::setWindowFlags hides a window when it changes the flags, so a manager that is still
    // visible had its flag changed on the native window.
    EXPECT_TRUE(m->isVisible()) << "changed in place";
    // Back to the manager: above again.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(m, &activate);
    EXPECT_TRUE(m->AboveNotes());
    EXPECT_TRUE(m->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Another window of the program taking the focus leaves it above.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(m->AboveNotes());
    CloseManagerNow();
}

// ---- The search box -----------------------------------------------------------------------------

TEST_F(ManagerTest, SearchBoxNarrowsTheRowsWhileTheCountsKeepCountingAll)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("Buy milk"));
    Restore(QStringLiteral("Call Bob"), 10, 10, 1);
    Restore(QStringLiteral("MILKSHAKE\nrecipe"));
    TfrmManager *m = Open(form);
    // The mixed case finds both "milk" and "MILK", so the search ignores case.
    QTest::keyClicks(m->edSearch, QStringLiteral("mIlK"));
    EXPECT_EQ(Column(*m, TfrmManager::ColNote), QStringList({"Buy milk", "MILKSHAKE recipe"}));
    EXPECT_EQ(m->stShown->text(), "Shown:2");
    EXPECT_EQ(m->stHidden->text(), "Hidden:1");

    // A refresh from elsewhere keeps the filter.
    NewSticker(Stickers(), QPoint());
    // The new note is empty and does not match, so the rows stay at two while the count of shown
    // notes goes from 2 to 3.
    EXPECT_EQ(m->ListView1->topLevelItemCount(), 2);
    EXPECT_EQ(m->stShown->text(), "Shown:3");

    // Esc empties the box: every row again.
    QTest::keyClick(m->edSearch, Qt::Key_Escape);
    EXPECT_TRUE(m->edSearch->text().isEmpty());
    EXPECT_EQ(m->ListView1->topLevelItemCount(), 4);

    QTest::keyClicks(m->edSearch, QStringLiteral("no such note"));
    EXPECT_EQ(m->ListView1->topLevelItemCount(), 0);
    QTest::keyClick(m->edSearch, Qt::Key_Return); // nothing to show: nothing happens
    QTest::keyClick(m->edSearch, Qt::Key_Down);
    // A selected row of -1 means none. Neither key may fail or leave a selection behind when the
    // filter has removed the rows.
    EXPECT_EQ(m->SelectedRow(), -1);
    CloseManagerNow();
}

TEST_F(ManagerTest, SearchFindsAndShowsAHiddenNoteFromTheKeyboard)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("shopping"));
    TfrmStick *dentist = Restore(QStringLiteral("Dentist on Friday"), 10, 10, 1);
    Restore(QStringLiteral("dentist's number"), 10, 10, 1);
    TfrmManager *m = Open(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));

    // Down moves from the box to the first match.
    QTest::keyClicks(m->edSearch, QStringLiteral("dentist"));
    // "shopping" is filtered out, so the first match is row 0 of the list although it is the
    // second sticker on the board.
    QTest::keyClick(m->edSearch, Qt::Key_Down);
    EXPECT_EQ(m->SelectedRow(), 0);
    EXPECT_EQ(m->SelectedSticker(), dentist);
    EXPECT_TRUE(m->ListView1->hasFocus());

    // Return in the box shows the first match, as Show does, and keeps it selected.
    m->edSearch->setFocus();
    QTest::keyClick(m->edSearch, Qt::Key_Return);
    EXPECT_TRUE(dentist->isVisible());
    EXPECT_EQ(Column(*m, TfrmManager::ColStatus), QStringList({"V", "H"}));
    // Showing the note refreshes the filtered list, and the selection has to survive that as it
    // does without a filter.
    EXPECT_EQ(m->SelectedSticker(), dentist);

    // Hide works on the index among the rows shown.
    m->SelectRow(1);
    m->HideSelected();
    EXPECT_EQ(m->SelectedRow(), 1);
    // Row 1 of the filtered list is index 2 on the board, because "shopping" at index 0 has no
    // row. Using the row number on the board would have hidden the wrong sticker.
    EXPECT_EQ(m->SelectedSticker(), form.Board().StickerList()[2]);
    CloseManagerNow();
}

// ---- Placement ----------------------------------------------------------------------------------

TEST_F(ManagerTest, PlacementAndBarsAreKeptAndRestored)
{
    TfrmStickerMain form;
    TfrmManager *m = Open(form);
    // This sets the client area without the window frame. The same measure has to be stored and
    // restored; mixing it with the outer position would move the window by the frame at every
    // opening.
    m->setGeometry(40, 50, 500, 400);
    // The check marks are set when the menu is about to show, so the signal comes before they are
    // read.
    emit m->miView->aboutToShow();
    EXPECT_TRUE(m->miToolBar->isChecked());
    m->miToolBar->trigger();
    EXPECT_TRUE(m->RzToolbar1->isHidden());
    m->CloseManager1->trigger();
    DeleteLaterNow();
    {
        const IniFile ini = Store();
        // State 0 is a normal window; the maximised one further down is stored as 2.
        EXPECT_EQ(ini.ReadInteger("frmManager", "State", -1), 0);
        EXPECT_EQ(ini.ReadInteger("frmManager", "Left", -1), 40);
        EXPECT_EQ(ini.ReadInteger("frmManager", "Top", -1), 50);
        EXPECT_EQ(ini.ReadInteger("frmManager", "Width", -1), 500);
        EXPECT_EQ(ini.ReadInteger("frmManager", "Height", -1), 400);
        EXPECT_FALSE(ini.ReadBool("frmManager", "ToolBar", true));
        EXPECT_TRUE(ini.ReadBool("frmManager", "StatusBar", false));
    }

    m = Open(form);
    EXPECT_EQ(m->geometry(), QRect(40, 50, 500, 400)) << "the client area both ways: no creep";
    EXPECT_TRUE(m->RzToolbar1->isHidden());
    EXPECT_TRUE(m->RzStatusBar1->isVisible());
    emit m->miView->aboutToShow();
    EXPECT_FALSE(m->miToolBar->isChecked());
    EXPECT_TRUE(m->miStatusBar->isChecked());

    // Closed maximised: only the state is written; the earlier bounds stay.
    m->showMaximized();
    m->close();
    DeleteLaterNow();
    EXPECT_EQ(Store().ReadInteger("frmManager", "State", -1), 2);
    // The bounds of the maximised window are not written over the old ones, so leaving the
    // maximised state can still lead back to 40 and 500.
    EXPECT_EQ(Store().ReadInteger("frmManager", "Left", -1), 40);
    EXPECT_EQ(Store().ReadInteger("frmManager", "Width", -1), 500);
    m = Open(form);
    EXPECT_TRUE(m->isMaximized());
    CloseManagerNow();
}

TEST_F(ManagerTest, MinimisingClosesTheManagerAndStoresItsPlacement)
{
    TfrmStickerMain form;
    TfrmManager *m = Open(form);
    // Moves the window but keeps its size. The new position is what must be stored, not the place
    // a minimised window is moved to.
    m->setGeometry(QRect(QPoint(60, 70), m->size()));
    m->showMinimized();
    // The close follows the change of window state through the event loop, so the test polls for
    // up to two seconds instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor([] { return OpenManagerWindow() == nullptr; }, 2000)) << "minimising left the manager open";
    DeleteLaterNow();
    EXPECT_EQ(Store().ReadInteger("frmManager", "Left", -1), 60);
    EXPECT_EQ(Store().ReadInteger("frmManager", "Top", -1), 70);
    m = Open(form);
    EXPECT_FALSE(m->isMinimized());
    EXPECT_EQ(m->geometry().topLeft(), QPoint(60, 70));
    CloseManagerNow();
}

TEST_F(ManagerTest, UnreadablePlacementGivesTheCentredWindowWithBothBars)
{
    // Several kinds of bad value at once: a word for the state, a position off the screen, no size
    // at all and a tool bar value that is neither yes nor no. They must give the defaults without
    // an error.
    WriteFile(IniPath, "[Configuration]\n[frmManager]\nState=zero\nLeft=-9000\nTop=-9000\nToolBar=maybe\n");
    TfrmStickerMain form;
    TfrmManager *m = Open(form);
    const QSize screen = pv::ScreenSize();
    EXPECT_EQ(m->pos(), QPoint((screen.width() - 484) / 2, (screen.height() - 367) / 2));
    EXPECT_FALSE(m->RzToolbar1->isHidden());
    EXPECT_FALSE(m->RzStatusBar1->isHidden());
    CloseManagerNow();
}

// ---- The program's exit ----------------------------------------------------------------------------

TEST_F(ManagerTest, ExitClosesTheManagerAndWritesItsPlacement)
{
    // Held by a pointer so that the form still exists while the results of the exit are read, and
    // is then destroyed at a chosen point.
    auto form = std::make_unique<TfrmStickerMain>();
    // Makes the exit go ahead without a question; the next test switches it on to be able to
    // answer no.
    form->Settings.ExitProc = false;
    Restore(QStringLiteral("kept"));
    TfrmManager *m = Open(*form);
    m->setGeometry(QRect(QPoint(30, 35), m->size()));
    m->miExit->trigger();
    EXPECT_EQ(OpenManagerWindow(), nullptr);
    DeleteLaterNow();
    const IniFile ini = Store();
    EXPECT_EQ(ini.ReadInteger("frmManager", "Left", -1), 30);
    // The exit writes the notes as well as the placement, so the one restored sticker is in the
    // stored count.
    EXPECT_EQ(ini.ReadInteger("Configuration", "wincount", -1), 1);
    form.reset();
}

TEST_F(ManagerTest, ExitAnsweredNoKeepsTheManagerOpen)
{
    TfrmStickerMain form;
    form.Settings.ExitProc = true;
    Open(form);
    // Arranged before the trigger, since the exit stops at its question until there is an answer.
    Answer(Reply::No, false);
    OpenManagerWindow()->miExit->trigger();
    EXPECT_NE(OpenManagerWindow(), nullptr);
    CloseManagerNow();
}

// ---- Keyboard and assistive technology -----------------------------------------------------

TEST_F(ManagerTest, EveryControlIsNamedTheMenusHaveMnemonicsAndEscCloses)
{
    TfrmStickerMain form;
    Restore(QStringLiteral("a"), 10, 10, 1);
    TfrmManager *m = Open(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(m));
    // Compared with an empty list instead of counting, so a failure names the controls that lack
    // an accessible name.
    EXPECT_EQ(UnnamedControls(m), QStringList());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(m->edSearch)->text(QAccessible::Name), "Find a note");
    EXPECT_EQ(RoleOf(m->ListView1), QAccessible::Tree);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(m->ListView1)->text(QAccessible::Name), "Notes");

    // Each menu's items have mnemonics that differ.
    QList<QMenu *> menus{m->pmWindow};
    for (QAction *a : m->menuBar()->actions())
        menus << a->menu();
    QSet<QChar> bar;
    for (QAction *a : m->menuBar()->actions()) {
        const qsizetype amp = a->text().indexOf(u'&');
        // An entry without an ampersand has no mnemonic and is passed over. Letters are compared
        // in lower case, because "F" and "f" are the same key to the user.
        if (amp >= 0)
            EXPECT_FALSE(Contains(bar, a->text().at(amp + 1).toLower()));
        if (amp >= 0)
            bar.insert(a->text().at(amp + 1).toLower());
    }
    EXPECT_GE(bar.size(), 3); // File, View, Sticker
    for (QMenu *menu : menus) {
        ASSERT_NE(menu, nullptr);
        ExpectDistinctMnemonics(*menu);
    }

    // Esc in a search box with text empties it; then Esc closes the manager.
    m->edSearch->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClicks(m->edSearch, QStringLiteral("zz"));
    // The first Esc is used up by the text in the box and must not reach the window; the second
    // finds the box empty and closes the manager.
    QTest::keyClick(m->edSearch, Qt::Key_Escape);
    EXPECT_EQ(m->edSearch->text(), QString());
    ASSERT_NE(OpenManagerWindow(), nullptr);
    QTest::keyClick(m->edSearch, Qt::Key_Escape);
    DeleteLaterNow();
    EXPECT_EQ(OpenManagerWindow(), nullptr);
    // And from the list.
    m = Open(form);
    m->ListView1->setFocus();
    // The list has no text to clear, so a single Esc closes the manager. It is gone by the end of
    // the test, which is why there is no closing call here.
    QTest::keyClick(m->ListView1, Qt::Key_Escape);
    DeleteLaterNow();
    EXPECT_EQ(OpenManagerWindow(), nullptr);
}
