// The main form on desktops without a tray and on Wayland sessions: the
// command-line actions, notifications instead of balloons, the manager on a
// new start, the once-only hint, the settings' hot-key line, and the
// portal's shortcuts driving the same commands as the X11 hot keys.
#include "ShellTestSupport.h"

#include "core/NoteStore.h"
#include "core/SettingsLogic.h"
#include "core/StickerLayout.h"
#include "manager/ManagerWindow.h"
#include "platform/PortalShortcuts.h"
#include "settings/SettingsDialog.h"
#include "support/FakeDesktopServices.h"
#include "support/PrivateSessionBus.h"
#include "support/RecordingNotifier.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

using namespace pv::test;

namespace {

class Desktops : public ShellTest
{
protected:
    void TearDown() override
    {
        CloseManager();
        ShellTest::TearDown();
    }

    // A form that watches for a tray which `tray` says is there or not; its
    // notifications are recorded.
    RecordingNotifier *WatchTray(TfrmStickerMain &form, const bool &tray, int graceMs = 50)
    {
        auto *notifier = new RecordingNotifier;
        form.Tray().SetNotifier(notifier);
        form.Tray().TrayAvailable = [&tray] { return tray; };
        form.Tray().GraceMs = graceMs;
        form.Tray().StartWatch();
        return notifier;
    }

    static bool ManagerShown() { return OpenManagerWindow() && OpenManagerWindow()->isVisible(); }

    // Until the missing tray counts, and what the program does then is done.
    static void WaitForGrace(TfrmStickerMain &form)
    {
        ASSERT_TRUE(QTest::qWaitFor([&form] { return form.Tray().GraceOver(); }, 10000));
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(Desktops, NewStartShowsTheManagerOnlyWithoutATray)
{
    TfrmStickerMain form;
    bool tray = true;
    WatchTray(form, tray);
    form.RunStartRequest({});
    EXPECT_FALSE(ManagerShown());

    tray = false;
    form.RunStartRequest({});
    EXPECT_TRUE(ManagerShown());
}

TEST_F(Desktops, CommandLineActionsRunTheirCommands)
{
    TfrmStickerMain form;
    TfrmStick *shown = Restore(QStringLiteral("shown"));
    TfrmStick *hidden = Restore(QStringLiteral("hidden"), 40, 40, 1);
    ASSERT_EQ(form.Board().StickerList().size(), 2);

    form.RunStartRequest({pv::StartAction::ShowHidden, QString()});
    EXPECT_TRUE(hidden->isVisible());
    form.RunStartRequest({pv::StartAction::HideAll, QString()});
    EXPECT_FALSE(shown->isVisible());
    EXPECT_FALSE(hidden->isVisible());

    form.RunStartRequest({pv::StartAction::Manager, QString()});
    EXPECT_TRUE(ManagerShown());
    CloseManager();

    form.RunStartRequest({pv::StartAction::Settings, QString()});
    EXPECT_TRUE(OpenSettingsWindow() && OpenSettingsWindow()->isVisible());
    CloseSettings();
}

TEST_F(Desktops, NewNoteWithTextIsMadeAndStoredAtOnce)
{
    TfrmStickerMain form;
    form.RunStartRequest({pv::StartAction::NewNote, QStringLiteral("buy milk\nand bread")});
    ASSERT_EQ(form.Board().StickerList().size(), 1);
    TfrmStick *note = form.Board().StickerList().first();
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->Note(), QStringLiteral("buy milk\nand bread"));
    // Handed to the store's writer at once, written on its thread.
    QList<pv::StoredNote> stored;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (stored = pv::LoadNoteStore(IniPath)).size() == 1; }, 10000));
    ASSERT_EQ(stored.size(), 1);
    QString storedText = pv::ExpandLineBreaks(stored.first().Note);
    storedText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(storedText, QStringLiteral("buy milk\nand bread"));
    EXPECT_EQ(stored.first().ID, note->ID);

    // Without text: an empty note to type in, as the hot key makes.
    form.RunStartRequest({pv::StartAction::NewNote, QString()});
    ASSERT_EQ(form.Board().StickerList().size(), 2);
    EXPECT_TRUE(form.Board().StickerList().last()->Note().isEmpty());
}

// The new note opens in its editor: however that edit ends, the note keeps
// the text it came with (an empty editor used to replace it, and Esc then
// closed the emptied note).
TEST_F(Desktops, NewNoteWithTextKeepsItWhenItsEditEnds)
{
    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"Enter", Qt::Key_Return, Qt::NoModifier},
                 {"Esc", Qt::Key_Escape, Qt::NoModifier},
                 {"roll up", Qt::Key_R, Qt::ControlModifier}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TfrmStickerMain form;
        form.RunStartRequest({pv::StartAction::NewNote, QStringLiteral("call Anna\nat five")});
        // (The notes of the cases before come back from the store.)
        ASSERT_FALSE(form.Board().StickerList().isEmpty());
        QPointer<TfrmStick> note = form.Board().StickerList().last();
        ASSERT_EQ(note->EditState, 1);
        ASSERT_NE(note->Memo1, nullptr);
        QTest::keyClick(note->Memo1, c.key, c.modifiers);
        QCoreApplication::processEvents();
        ASSERT_FALSE(note.isNull()) << "the note was closed";
        EXPECT_EQ(note->EditState, 0);
        QString text = note->Note();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(text, QStringLiteral("call Anna\nat five"));
    }
}

TEST_F(Desktops, WithoutATrayBalloonsBecomeNotificationsAndTheClickShowsTheNote)
{
    TfrmStickerMain form;
    bool tray = false;
    RecordingNotifier *notifier = WatchTray(form, tray, 60000);
    TfrmStick *received = Restore(QStringLiteral("received"), 50, 50, 1, 2, 1, TAlarmRecord(),
                                  QStringLiteral("10.1.1.1"), QStringLiteral("bob"));
    received->ID = QStringLiteral("10.1.1.1-35141224171405");
    form.Network().PendingBalloonNoteId = received->ID;
    form.Network().ShowInfoBalloon(QStringLiteral("Sender: bob (10.1.1.1)\nClick here to view this note..."));
    ASSERT_EQ(notifier->shown.size(), 1);
    EXPECT_EQ(notifier->shown.first().title, ProductTitle());
    EXPECT_EQ(notifier->shown.first().text, QStringLiteral("Sender: bob (10.1.1.1)\nClick here to view this note..."));

    // Another balloon came meanwhile; the click still shows the note it announced.
    form.Network().PendingBalloonNoteId.clear();
    form.Network().ShowInfoBalloon(QStringLiteral("Incoming connection from bob"));
    ASSERT_EQ(notifier->shown.size(), 2);
    EXPECT_FALSE(notifier->Click(1)); // nothing to show: no click offered
    ASSERT_TRUE(notifier->Click(0));
    EXPECT_TRUE(received->isVisible());
    EXPECT_EQ(received->VisibleStatus, 0);
    EXPECT_EQ(received->FormStatus, 1);

    // With a tray the balloon shows there, not as a notification.
    tray = true;
    form.Network().ShowInfoBalloon(QStringLiteral("Incoming connection from bob"));
    EXPECT_EQ(notifier->shown.size(), 2);
}

TEST_F(Desktops, FirstStartWithoutATraySaysOnceHowToReachTheProgram)
{
    bool tray = false;
    {
        TfrmStickerMain form;
        // Longer than the start-up hint's half second, as in the program.
        RecordingNotifier *notifier = WatchTray(form, tray, 1000);
        // The start-up hint (no notes) waits for the grace time, then comes with the hint.
        ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->shown.size() == 2; }, 5000));
        EXPECT_EQ(notifier->shown.at(0).text, pv::StartupHintText(form.Settings.HotKey));
        const QString hint = notifier->shown.at(1).text;
        EXPECT_EQ(hint, TfrmStickerMain::NoTrayHintText(form.Settings.ManagerHotKey));
        EXPECT_TRUE(hint.contains(ShortCutToText(form.Settings.ManagerHotKey))) << hint.toStdString();
        EXPECT_TRUE(hint.contains(QStringLiteral("start ") + ProductTitle() + QStringLiteral(" again")))
            << hint.toStdString();
        EXPECT_TRUE(Store().ReadBool(pv::ConfigurationSection, TfrmStickerMain::NoTrayHintShownKey, false));
    }
    {
        TfrmStickerMain form;
        Restore(QStringLiteral("a note"));
        RecordingNotifier *notifier = WatchTray(form, tray);
        WaitForGrace(form);
        EXPECT_TRUE(notifier->shown.isEmpty()) << notifier->shown.first().text.toStdString();
    }
    // No manager hot key: only the new start is named.
    EXPECT_FALSE(TfrmStickerMain::NoTrayHintText(QKeyCombination()).contains(QStringLiteral("press")));
}

TEST_F(Desktops, ATrayThatComesLateGetsTheBalloonsAndNoHint)
{
    TfrmStickerMain form;
    bool tray = false;
    RecordingNotifier *notifier = WatchTray(form, tray, 800);
    // The tray host comes a while into the grace time.
    QTest::qWait(300);
    tray = true;
    WaitForGrace(form);
    EXPECT_TRUE(notifier->shown.isEmpty());
    EXPECT_FALSE(Store().ReadBool(pv::ConfigurationSection, TfrmStickerMain::NoTrayHintShownKey, false));
}

TEST_F(Desktops, HotKeyPageNamesTheCommandWhereHotKeysCannotWork)
{
    TfrmStickerMain form;
    for (bool work : {true, false}) {
        pv::SettingsContext context = form.SettingsDialogContext();
        context.HotKeysWork = [work] { return work; };
        TfrmSettings dialog(context);
        ASSERT_NE(dialog.lblHotKeyHint, nullptr);
        EXPECT_EQ(dialog.lblHotKeyHint->isHidden(), work);
        EXPECT_TRUE(dialog.lblHotKeyHint->text().contains(QStringLiteral("\"sticker --new-note\"")));
        EXPECT_TRUE(dialog.lblHotKeyHint->toolTip().contains(QStringLiteral("keyboard settings")));
    }
    // On the offscreen platform there are no key grabs and no portal.
    EXPECT_FALSE(form.HotKeysWork());
}

TEST_F(Desktops, PortalShortcutsMakeNotesAndFollowTheSettings)
{
    PrivateSessionBus bus;
    const QString why = bus.Start();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString serviceName = QStringLiteral("pv-desktops-portal");
    const QString programName = QStringLiteral("pv-desktops-program");
    QDBusConnection service = QDBusConnection::connectToBus(bus.Address(), serviceName);
    ASSERT_TRUE(QDBusConnection::connectToBus(bus.Address(), programName).isConnected());
    auto disconnect = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(serviceName);
        QDBusConnection::disconnectFromBus(programName);
    });
    FakePortal portal(service);
    ASSERT_TRUE(portal.Register());

    {
        TfrmStickerMain form;
        form.UsePortalShortcuts(new pv::PortalShortcuts(programName));
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal.binds.size() == 1; }, 5000));
        EXPECT_TRUE(form.HotKeysWork());
        EXPECT_EQ(portal.binds.first().shortcuts.value(QStringLiteral("new-note")).second,
                  pv::PortalShortcuts::PreferredTrigger(form.Settings.HotKey));
        EXPECT_EQ(portal.binds.first().shortcuts.value(QStringLiteral("manager")).second,
                  pv::PortalShortcuts::PreferredTrigger(form.Settings.ManagerHotKey));

        portal.Activate(QStringLiteral("new-note"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.Board().StickerList().size() == 1; }, 5000));
        portal.Activate(QStringLiteral("manager"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ManagerShown(); }, 5000));
        CloseManager();

        // A new key in the settings is bound again through the portal, and taken.
        TSettingsRec changed = form.Settings;
        changed.HotKey = QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_J);
        form.ApplySettings(changed);
        EXPECT_EQ(form.Settings.HotKey, changed.HotKey);
        ASSERT_TRUE(QTest::qWaitFor([&] { return portal.binds.size() == 2; }, 5000));
        EXPECT_EQ(portal.binds.last().shortcuts.value(QStringLiteral("new-note")).second, QStringLiteral("CTRL+ALT+j"));
    }
}

TEST_F(Desktops, PortalThatFailsLeavesTheProgramWorking)
{
    PrivateSessionBus bus;
    const QString why = bus.Start();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString serviceName = QStringLiteral("pv-desktops-failing-portal");
    const QString programName = QStringLiteral("pv-desktops-failing-program");
    QDBusConnection service = QDBusConnection::connectToBus(bus.Address(), serviceName);
    ASSERT_TRUE(QDBusConnection::connectToBus(bus.Address(), programName).isConnected());
    auto disconnect = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(serviceName);
        QDBusConnection::disconnectFromBus(programName);
    });
    FakePortal portal(service, FakePortal::Mode::SessionRefused);
    ASSERT_TRUE(portal.Register());

    TfrmStickerMain form;
    auto *shortcuts = new pv::PortalShortcuts(programName);
    form.UsePortalShortcuts(shortcuts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shortcuts->CurrentState() == pv::PortalShortcuts::State::Failed; }, 5000));
    EXPECT_FALSE(form.HotKeysWork());
    form.RunStartRequest({pv::StartAction::NewNote, QStringLiteral("still works")});
    ASSERT_EQ(form.Board().StickerList().size(), 1);
    TSettingsRec changed = form.Settings;
    changed.AutoSave = !changed.AutoSave;
    form.ApplySettings(changed);
    EXPECT_EQ(form.Settings.AutoSave, changed.AutoSave);
}

