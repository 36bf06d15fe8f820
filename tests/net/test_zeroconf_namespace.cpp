// Announcing and browsing through a real Avahi daemon: a private D-Bus and
// avahi-daemon run inside a network, mount and process namespace that this
// test creates, with only the loopback interface in it, so no packet can
// leave it. The program's side reaches that daemon only through
// DBUS_SYSTEM_BUS_ADDRESS, pointed at the private bus. Where the machine does
// not allow the namespace (no root, tools missing), the tests say why and
// skip; the double-based tests carry the behaviour then.
#include "PrivateAvahi.h"
#include "net/ComputerBrowser.h"
#include "net/SelectPCWindow.h"
#include "platform/ZeroConf.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>


namespace {

using pv::test::kHost;
using pv::test::PrivateAvahi;
using pv::test::WaitFor;

class ZeroConfNamespace : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        daemon = new PrivateAvahi;
        whyNot = daemon->Start();
    }
    static void TearDownTestSuite()
    {
        delete daemon;
        daemon = nullptr;
    }
    void SetUp() override
    {
        if (!whyNot.isEmpty())
            GTEST_SKIP() << whyNot.toStdString();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("network.res"));
    }

    static bool Established(const pv::ServiceAnnouncer &announcer)
    {
        return WaitFor([&] { return announcer.CurrentState() == pv::ServiceAnnouncer::State::Established; }, 15000);
    }

    // A real walk through the private daemon; the rows it left in network.res.
    QList<pv::TComputerRow> Walk(pv::EnumResult::Status expected)
    {
        const std::unique_ptr<pv::ServiceDiscovery> discovery = pv::CreateAvahiDiscovery();
        const pv::EnumResult result = EnumNetworkComputers(path, *discovery, {}, 2000);
        EXPECT_EQ(result.State, expected) << result.Error.toStdString();
        return pv::ReadComputerList(path).value_or(QList<pv::TComputerRow>());
    }

    // A withdrawn service lingers for a second in the daemon's cache (it
    // hears its own goodbye on the loopback): walks until one finds nothing.
    bool GoneWithinSeconds(int seconds)
    {
        QDeadlineTimer deadline(seconds * 1000);
        while (!deadline.hasExpired()) {
            QFile::remove(path);
            const std::unique_ptr<pv::ServiceDiscovery> discovery = pv::CreateAvahiDiscovery();
            if (EnumNetworkComputers(path, *discovery, {}, 1000).State == pv::EnumResult::Status::NothingFound)
                return !QFile::exists(path);
        }
        return false;
    }

    static PrivateAvahi *daemon;
    static QString whyNot;
    QTemporaryDir dir;
    QString path;
};

PrivateAvahi *ZeroConfNamespace::daemon = nullptr;
QString ZeroConfNamespace::whyNot;

TEST_F(ZeroConfNamespace, AnAnnouncedCopyIsListedUntilItIsWithdrawn)
{
    auto announcer = std::make_unique<pv::ServiceAnnouncer>();
    ASSERT_TRUE(announcer->Publish(QStringLiteral("Probe desk"), pv::PinvaleServiceType, 6090));
    ASSERT_TRUE(Established(*announcer)) << daemon->Log().toStdString();
    EXPECT_EQ(announcer->AnnouncedName(), QStringLiteral("Probe desk"));

    EXPECT_EQ(Walk(pv::EnumResult::Status::Written),
              (QList<pv::TComputerRow>{{kHost, QStringLiteral("Probe desk (Pinvale runs here)")}}));

    // Withdrawn: the next walk finds no one and keeps the cache as it was.
    announcer->Withdraw();
    EXPECT_EQ(announcer->CurrentState(), pv::ServiceAnnouncer::State::Off);
    EXPECT_TRUE(GoneWithinSeconds(8));

    // Announced again, on another port, then gone with its object.
    ASSERT_TRUE(announcer->Publish(QStringLiteral("Probe desk"), pv::PinvaleServiceType, 6091));
    ASSERT_TRUE(Established(*announcer));
    EXPECT_EQ(Walk(pv::EnumResult::Status::Written).size(), 1);
    announcer.reset();
    EXPECT_TRUE(GoneWithinSeconds(8));
}

TEST_F(ZeroConfNamespace, ASecondCopyOfTheSameNameTakesAnother)
{
    pv::ServiceAnnouncer first;
    pv::ServiceAnnouncer second;
    ASSERT_TRUE(first.Publish(QStringLiteral("Twin"), pv::PinvaleServiceType, 6090));
    ASSERT_TRUE(Established(first));
    ASSERT_TRUE(second.Publish(QStringLiteral("Twin"), pv::PinvaleServiceType, 6092));
    ASSERT_TRUE(Established(second)) << daemon->Log().toStdString();
    EXPECT_EQ(first.AnnouncedName(), QStringLiteral("Twin"));
    EXPECT_NE(second.AnnouncedName(), QStringLiteral("Twin"));
    EXPECT_TRUE(second.AnnouncedName().startsWith(QStringLiteral("Twin")));
    // Both run on one host: one line.
    EXPECT_EQ(Walk(pv::EnumResult::Status::Written).size(), 1);
}

TEST_F(ZeroConfNamespace, TheWindowListsTheComputersTheDaemonFinds)
{
    pv::ServiceAnnouncer announcer;
    ASSERT_TRUE(announcer.Publish(QStringLiteral("Window probe"), pv::PinvaleServiceType, 6090));
    ASSERT_TRUE(Established(announcer));

    pv::SelectPCContext context;
    context.CachePath = path;
    context.NetworkPresent = [] { return true; };
    context.BrowseMilliseconds = 2000;
    TfrmSelectPC window(context);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return !window.WalkRunning(); }, 15000));
    ASSERT_EQ(window.ListView->topLevelItemCount(), 1);
    EXPECT_EQ(window.ListView->topLevelItem(0)->text(0), kHost);
    EXPECT_EQ(window.ListView->topLevelItem(0)->text(1), QStringLiteral("Window probe (Pinvale runs here)"));
    EXPECT_TRUE(window.btnRefresh->isEnabled());
    EXPECT_TRUE(WaitFor([] { return TStickerThread::LiveCount() == 0; }, 5000));
}

} // namespace
