// The notification service and the portal's global shortcuts, each against a
// stand-in on a private session bus.
#include "platform/Notifier.h"
#include "platform/PortalShortcuts.h"
#include "support/FakeDesktopServices.h"
#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using pv::PortalShortcuts;
using pv::test::FakeNotifications;
using pv::test::FakePortal;

namespace {

// The private bus with two connections on it: one for the stand-in service,
// one for the program's side.
class DesktopServices : public ::testing::Test
{
protected:
    // GTEST_SKIP returns from SetUp at once, so without a bus the connection names stay empty and
    // the test body does not run.
    void SetUp() override
    {
        const QString why = m_bus.Start();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        // Qt keeps connections by name for the whole process, and connecting under a known name
        // returns the old connection. Counting up gives each test a fresh pair, such as
        // pv-service-1 and pv-program-1.
        static int counter = 0;
        m_serviceName = QStringLiteral("pv-service-%1").arg(++counter);
        m_programName = QStringLiteral("pv-program-%1").arg(counter);
        ASSERT_TRUE(QDBusConnection::connectToBus(m_bus.Address(), m_serviceName).isConnected());
        ASSERT_TRUE(QDBusConnection::connectToBus(m_bus.Address(), m_programName).isConnected());
    }

    void TearDown() override
    {
        // TearDown runs after a skipped SetUp as well; an empty name means that no connection was
        // opened.
        if (m_serviceName.isEmpty())
            return;
        QDBusConnection::disconnectFromBus(m_serviceName);
        QDBusConnection::disconnectFromBus(m_programName);
    }

    // Looks the connection up by name. The copies share one underlying connection, so what is
    // registered through one can be unregistered through another.
    QDBusConnection ServiceBus() const { return QDBusConnection(m_serviceName); }

    // Started in SetUp before either connection is made, as both need its address.
    pv::test::PrivateSessionBus m_bus;
    QString m_serviceName;
    QString m_programName;
};

} // namespace

// ---- Notifications ------------------------------------------------------------------------

TEST_F(DesktopServices, NotificationShowsAndItsClickRunsOnce)
{
    FakeNotifications service(ServiceBus());
    ASSERT_TRUE(service.Register());
    pv::DesktopNotifier notifier(m_programName);

    int clicks = 0;
    // The callback holds a reference to a local counter, which is declared before the service is
    // clicked and outlives the waits below.
    notifier.Notify(QStringLiteral("Pinvale"), QStringLiteral("Sender: bob\nClick here"), [&clicks] { ++clicks; });
    notifier.Notify(QStringLiteral("Pinvale"), QStringLiteral("no click"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.shown().size() == 2; }, 5000));
    const FakeNotifications::Shown &first = service.shown().at(0);
    EXPECT_EQ(first.appName, QStringLiteral("Pinvale"));
    EXPECT_EQ(first.summary, QStringLiteral("Pinvale"));
    EXPECT_EQ(first.body, QStringLiteral("Sender: bob\nClick here"));
    EXPECT_EQ(first.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Show")}));
    // Nothing to do on a click: no action offered.
    EXPECT_TRUE(service.shown().at(1).actions.isEmpty());

    // A click counts once the service's reply told the notification's id.
    const auto repliesIn = [&notifier] { return notifier.findChildren<QDBusPendingCallWatcher *>().isEmpty(); };
    // A pending call's watcher is a child of the notifier, so having no such children means that
    // all replies are in. Clicking earlier could name an id the notifier has not learnt yet.
    ASSERT_TRUE(QTest::qWaitFor(repliesIn, 5000));
    // The second notification has no callback, so its click must leave the counter alone.
    service.Click(service.shown().at(1).id);
    service.Click(first.id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }, 5000));
    service.Click(first.id); // closed already: nothing more
    // A click on a later notification: once it is in, the one before would have been too.
    int later = 0;
    // Messages between the same two connections arrive in order. When the later click has been
    // counted, the repeated click on the first has been delivered too, so the final check needs no
    // fixed delay.
    notifier.Notify(QStringLiteral("Pinvale"), QStringLiteral("later"), [&later] { ++later; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.shown().size() == 3 && repliesIn(); }, 5000));
    service.Click(service.shown().at(2).id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return later == 1; }, 5000));
    EXPECT_EQ(clicks, 1);
}

TEST_F(DesktopServices, NotificationWithoutAServiceShowsNothingAndWaitsForNothing)
{
    pv::DesktopNotifier notifier(m_programName);
    // The callback fails the test if it is ever run, for instance by an error reply taken for a
    // click.
    notifier.Notify(QStringLiteral("Pinvale"), QStringLiteral("nobody listens"), [] { FAIL(); });
    // The bus's answer (no such service) is in, and nothing came of it.
    EXPECT_TRUE(QTest::qWaitFor([&notifier] { return notifier.findChildren<QDBusPendingCallWatcher *>().isEmpty(); },
                                5000));
    // Gives events still queued after the reply a chance to run, so that a late callback would
    // show up here.
    QCoreApplication::processEvents();
    // Nor on a connection that is not there at all.
    pv::DesktopNotifier nowhere(QStringLiteral("no-such-connection"));
    nowhere.Notify(QStringLiteral("Pinvale"), QStringLiteral("nowhere"));
}

// A sender's name or note is shown as it was typed: a service that reads
// markup in the body gets it escaped, one that doesn't gets it unchanged.
TEST_F(DesktopServices, NotificationBodyIsPlainTextWhateverTheServiceReads)
{
    // Has a tag pair, an ampersand, quotes and a line break. Escaping turns the brackets,
    // ampersand and quotes into entities and leaves the line break as it is.
    const QString text = QStringLiteral("From <b>bob</b> & co\n<img src=\"x\">");
    const struct
    {
        const char *name;
        // An empty optional stands for a service that cannot tell its capabilities; the text is
        // then expected unescaped, as for a plain one.
        std::optional<QStringList> capabilities;
        QString body;
    } cases[] = {
        {"markup", QStringList{QStringLiteral("actions"), QStringLiteral("body-markup")}, text.toHtmlEscaped()},
        {"plain", QStringList{QStringLiteral("actions"), QStringLiteral("body")}, text},
        {"cannot say", std::nullopt, text},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeNotifications service(ServiceBus());
        // Set before the service is registered, so the answer is in place however early the
        // notifier asks.
        service.Capabilities = c.capabilities;
        ASSERT_TRUE(service.Register());
        pv::DesktopNotifier notifier(m_programName);
        // Both wait for the answer and keep their order.
        notifier.Notify(QStringLiteral("Pinvale"), text);
        notifier.Notify(QStringLiteral("Pinvale"), QStringLiteral("second"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.shown().size() == 2; }, 5000));
        EXPECT_EQ(service.shown().at(0).body, c.body);
        EXPECT_EQ(service.shown().at(1).body, QStringLiteral("second"));
        ServiceBus().unregisterService(pv::DesktopNotifier::Service);
        ServiceBus().unregisterObject(pv::DesktopNotifier::Path);
    }
}

// ---- Portal shortcuts -----------------------------------------------------------------------

TEST_F(DesktopServices, PortalBindsBothKeysAndReportsTheirActivation)
{
    FakePortal portal(ServiceBus());
    ASSERT_TRUE(portal.Register());
    PortalShortcuts shortcuts(m_programName);
    // Both spies are attached before Start, so no signal can slip past them.
    QSignalSpy activated(&shortcuts, &PortalShortcuts::activated);
    QSignalSpy bound(&shortcuts, &PortalShortcuts::bound);
    // Both keys are set before Start, which lets them go out together in a single BindShortcuts
    // call, as the list of calls below confirms.
    shortcuts.SetShortcut(1, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N));
    shortcuts.SetShortcut(2, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_M));
    shortcuts.Start();

    ASSERT_TRUE(QTest::qWaitFor([&] { return bound.count() == 1; }, 5000)) << portal.calls.join(' ').toStdString();
    EXPECT_TRUE(shortcuts.IsActive());
    EXPECT_EQ(portal.calls, (QStringList{QStringLiteral("Get"), QStringLiteral("CreateSession"),
                                         QStringLiteral("BindShortcuts")}));
    ASSERT_EQ(portal.binds.size(), 1);
    const FakePortal::Bind &bind = portal.binds.first();
    // The bind has to carry the session that CreateSession gave, as the portal ties shortcuts to a
    // session.
    EXPECT_EQ(bind.session, portal.Session());
    EXPECT_EQ(bind.shortcuts.value(QStringLiteral("new-note")),
              qMakePair(QStringLiteral("New note"), QStringLiteral("CTRL+ALT+n")));
    // Control was named first when the key was set, yet the trigger starts with SHIFT: the order
    // of modifiers is fixed, not taken from the caller.
    EXPECT_EQ(bind.shortcuts.value(QStringLiteral("manager")),
              qMakePair(QStringLiteral("Open the manager"), QStringLiteral("SHIFT+CTRL+m")));
    EXPECT_EQ(bound.first().first().toStringList(), (QStringList{QStringLiteral("new-note"), QStringLiteral("manager")}));

    portal.Activate(QStringLiteral("manager"));
    portal.Activate(QStringLiteral("unknown-id"));
    portal.Activate(QStringLiteral("new-note"));
    // In order: had the unknown id been taken, the second would be its.
    ASSERT_TRUE(QTest::qWaitFor([&] { return activated.count() == 2; }, 5000));
    // The signal carries the program's number, not the portal's text id: manager is 2 and new-note
    // is 1.
    EXPECT_EQ(activated.at(0).first().toInt(), 2);
    EXPECT_EQ(activated.at(1).first().toInt(), 1);

    // A changed key is bound again; an unchanged one is not.
    shortcuts.SetShortcut(1, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N));
    shortcuts.SetShortcut(1, QKeyCombination(Qt::MetaModifier, Qt::Key_F5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bound.count() == 2; }, 5000));
    // Two binds in all: the first from Start and one for the changed key. The repeated Ctrl+Alt+N
    // added none.
    ASSERT_EQ(portal.binds.size(), 2);
    EXPECT_EQ(portal.binds.last().shortcuts.value(QStringLiteral("new-note")).second, QStringLiteral("LOGO+F5"));
    // A new bind sends the full set again, so the untouched shortcut has to be in it as well.
    EXPECT_EQ(portal.binds.last().shortcuts.value(QStringLiteral("manager")).second, QStringLiteral("SHIFT+CTRL+m"));
}

// Whatever step fails, from a portal that is not there to an error in the session's Response, the
// outcome is the same: state Failed, nothing bound and not active.
TEST_F(DesktopServices, PortalThatIsMissingOrFailsLeavesTheShortcutsUnbound)
{
    const struct
    {
        const char *name;
        bool registered;
        FakePortal::Mode mode;
    } cases[] = {
        {"no portal", false, FakePortal::Mode::Works},
        {"no GlobalShortcuts", true, FakePortal::Mode::NoGlobalShortcuts},
        {"CreateSession error", true, FakePortal::Mode::SessionRefused},
        {"Response error", true, FakePortal::Mode::SessionResponseError},
    };
    for (const auto &c : cases) {
        QDBusConnection bus = ServiceBus();
        FakePortal portal(bus, c.mode);
        if (c.registered) {
            ASSERT_TRUE(portal.Register()) << c.name;
        }
        PortalShortcuts shortcuts(m_programName);
        QSignalSpy state(&shortcuts, &PortalShortcuts::stateChanged);
        shortcuts.SetShortcut(1, QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N));
        shortcuts.Start();
        // The failure arrives by way of the bus, so the state is waited for and not read straight
        // after Start.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shortcuts.CurrentState() == PortalShortcuts::State::Failed; }, 5000))
            << c.name;
        EXPECT_TRUE(portal.binds.isEmpty()) << c.name;
        EXPECT_FALSE(shortcuts.IsActive()) << c.name;
        if (c.registered) {
            bus.unregisterService(PortalShortcuts::Service);
            // UnregisterTree also removes objects below the portal's path, so nothing of this case
            // answers in the next one.
            bus.unregisterObject(PortalShortcuts::Path, QDBusConnection::UnregisterTree);
        }
    }
}

// These functions are static and need no bus, so this is a plain TEST that also runs where the
// fixture would skip.
TEST(PortalShortcutText, PreferredTriggerInTheShortcutsSpecForm)
{
    const struct
    {
        QKeyCombination combination;
        const char *trigger;
    } cases[] = {
        {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N), "CTRL+ALT+n"},
        {QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_M), "SHIFT+CTRL+m"},
        {QKeyCombination(Qt::MetaModifier, Qt::Key_F12), "LOGO+F12"},
        {QKeyCombination(Qt::AltModifier, Qt::Key_5), "ALT+5"},
        {QKeyCombination(Qt::Key_F9), "F9"},
        {QKeyCombination(), ""},
    };
    // Letters come out small, so Key_N gives n, while function keys keep their capital F. A
    // combination with no key gives an empty trigger.
    for (const auto &c : cases)
        EXPECT_EQ(PortalShortcuts::PreferredTrigger(c.combination), QString::fromLatin1(c.trigger)) << c.trigger;
    EXPECT_EQ(PortalShortcuts::ShortcutId(1), QStringLiteral("new-note"));
    EXPECT_EQ(PortalShortcuts::ShortcutId(2), QStringLiteral("manager"));
    EXPECT_EQ(PortalShortcuts::IdOfShortcut(QStringLiteral("manager")), 2);
    // 0 means that the text id is unknown, so it cannot serve as a shortcut's own number.
    EXPECT_EQ(PortalShortcuts::IdOfShortcut(QStringLiteral("other")), 0);
}
