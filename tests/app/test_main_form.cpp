/*
 * Checks the main form's life from construction to its end, with a new form built on the stack in
 * each test. The fixture removes the settings file before and after every test, so no saved state
 * passes from one to the next. The tests look up the form's children by object name and compare
 * them with what its accessors return. The parameterized suite drives three ways of ending through
 * the same assertions, using a signal spy to count how often the end is announced.
 */
#include "app/MainForm.h"

#include "core/Globals.h"
#include "platform/DataFolders.h"
#include "platform/GlobalHotKeys.h"
#include "support/OpenWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

namespace {

// Every test starts as a first run: no sticker.ini.
class MainForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ChooseDataFolders();
        QFile::remove(IniPath);
    }
    void TearDown() override
    {
        // Objects passed to deleteLater() normally wait for an event loop, and no test here runs
        // one. A null receiver flushes the pending deletions of all objects in this thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(IniPath);
    }
};

} // namespace

TEST_F(MainForm, IsAHiddenFormCaptionedWithTheTitleAndOwnsTrayAndMenu)
{
    TfrmStickerMain form;
    EXPECT_EQ(form.objectName(), QStringLiteral("frmStickerMain"));
    EXPECT_EQ(form.windowTitle(), ProductTitle());
    EXPECT_FALSE(form.isVisible());

    auto *tray = form.findChild<QSystemTrayIcon *>(QStringLiteral("RzTrayIcon1"));
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray, form.Tray().Icon());
    // The title, then the note counts (the welcome notes of a first run).
    EXPECT_TRUE(tray->toolTip().startsWith(ProductTitle()));
    EXPECT_FALSE(tray->icon().isNull());
    EXPECT_EQ(tray->contextMenu(), form.Tray().Menu());

    auto *menu = form.findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    ASSERT_NE(menu, nullptr);
    // last() must not be called on an empty list, so this check stops the test first.
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().last(), form.Tray().Menu()->Exit1);
    EXPECT_EQ(form.Tray().Menu()->Exit1->text(), QStringLiteral("Exit"));
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("Exit1")), form.Tray().Menu()->Exit1);
}

TEST_F(MainForm, IsFoundByItsNameWhileItLives)
{
    {
        TfrmStickerMain form;
        EXPECT_EQ(pv::test::OpenWindow<TfrmStickerMain>("frmStickerMain"), &form);
    }
    // The form was destroyed at the end of the inner scope, so the lookup must give null and not a
    // stale pointer.
    EXPECT_EQ(pv::test::OpenWindow<TfrmStickerMain>("frmStickerMain"), nullptr);
}

TEST_F(MainForm, DefaultHotKeysAreCtrlAltNAndCtrlAltM)
{
    TfrmStickerMain form;
    EXPECT_EQ(form.Settings.HotKey, Qt::ControlModifier | Qt::AltModifier | Qt::Key_N);
    EXPECT_EQ(form.Settings.ManagerHotKey, Qt::ControlModifier | Qt::AltModifier | Qt::Key_M);
    // Without X11 nothing is grabbed, silently.
    EXPECT_FALSE(form.HotKeys->IsRegistered(HotKeyNewNote));
    EXPECT_FALSE(form.RegisterGlobalHotKey(HotKeyManager, form.Settings.ManagerHotKey));
}

struct EndCase {
    const char *name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*end)(TfrmStickerMain &);
    bool endingSession;
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of raw bytes.
void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

class MainFormEnds : public MainForm, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(MainFormEnds, ClosesForGoodAndSetsTheFlags)
{
    TfrmStickerMain form;
    form.Settings.ExitProc = false; // the question has tests of its own
    // A spy records only what is emitted after it is attached, so it has to exist before the end
    // is triggered.
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);
    EXPECT_FALSE(form.Board().IsClosing());
    EXPECT_FALSE(form.EndingSession);

    GetParam().end(form);

    // Fatal on a mismatch, because the next line indexes the first recorded emission.
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 0);
    EXPECT_TRUE(form.Board().IsClosing());
    EXPECT_EQ(form.EndingSession, GetParam().endingSession);
    // A second close after the end changes nothing.
    form.close();
    EXPECT_EQ(ended.count(), 1);
}

// The last argument builds the test name suffix, as in
// Paths/MainFormEnds.ClosesForGoodAndSetsTheFlags/ExitMenuItem. Names must therefore be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Paths, MainFormEnds,
    ::testing::Values(EndCase{"ExitMenuItem", [](TfrmStickerMain &f) { f.Tray().Menu()->Exit1->trigger(); }, false},
                      EndCase{"EndOfSession", [](TfrmStickerMain &f) { f.WMEndSession(); }, true},
                      EndCase{"CloseRequest", [](TfrmStickerMain &f) { f.close(); }, false}),
    [](const ::testing::TestParamInfo<EndCase> &info) { return std::string(info.param.name); });

TEST_F(MainForm, UnknownHotKeyIdsAreIgnored)
{
    TfrmStickerMain form;
    QSignalSpy ended(&form, &TfrmStickerMain::programEnded);
    // All five ids go to the same form, so a single one that ended it would show in the checks
    // after the loop.
    for (int id : {0, HotKeyNewNote, HotKeyManager, 3, -1})
        form.WMHotKey(id);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_FALSE(form.Board().IsClosing());
}
