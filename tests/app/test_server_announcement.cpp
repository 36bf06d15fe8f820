// The main form announces its receiving server on the local network while
// it listens and takes the announcement back when it stops: through a
// private Avahi daemon in a namespace of the test's own where the machine
// allows it, and without any daemon (nothing announced, nothing blocks).
#include "ServerTestSupport.h"
#include "net/PrivateAvahi.h"

#include "net/ComputerBrowser.h"
#include "platform/SystemInfo.h"
#include "platform/ZeroConf.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

using pv::test::WaitFor;

class AnnouncementThroughPrivateDaemon : public pv::test::ReceivingServerTest
{
protected:
    static void SetUpTestSuite()
    {
        daemon = new pv::test::PrivateAvahi;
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
        pv::test::ReceivingServerTest::SetUp();
    }

    // The Pinvale hosts a walk finds now.
    QList<pv::TComputerRow> PinvaleRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("network.res"));
        const std::unique_ptr<pv::ServiceDiscovery> discovery = pv::CreateAvahiDiscovery();
        EnumNetworkComputers(path, *discovery, {}, 1000);
        QList<pv::TComputerRow> rows;
        for (const pv::TComputerRow &row : pv::ReadComputerList(path).value_or(QList<pv::TComputerRow>()))
            if (row.Note.endsWith(QStringLiteral("(Pinvale runs here)")))
                rows << row;
        return rows;
    }

    static pv::test::PrivateAvahi *daemon;
    static QString whyNot;
};

pv::test::PrivateAvahi *AnnouncementThroughPrivateDaemon::daemon = nullptr;
QString AnnouncementThroughPrivateDaemon::whyNot;

TEST_F(AnnouncementThroughPrivateDaemon, AnnouncedWhileListeningUnderTheComputersName)
{
    ASSERT_NE(form->Network().ServiceAnnouncer, nullptr);
    ASSERT_TRUE(WaitFor(
        [this] { return form->Network().ServiceAnnouncer->CurrentState() == pv::ServiceAnnouncer::State::Established; },
        15000))
        << daemon->Log().toStdString();
    const QList<pv::TComputerRow> rows = PinvaleRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().ComputerName, pv::test::kHost);
    // The computer's name and nothing about the user.
    EXPECT_EQ(rows.first().Note, pv::PinvaleComment(GetLocalComputerName().left(63)));

    // Incoming connections turned off: the server stops and the announcement goes.
    TSettingsRec s = form->Settings;
    s.IncomingConnections = false;
    form->ApplySettings(s);
    ASSERT_FALSE(form->Network().IdTCPServer && form->Network().IdTCPServer->IsListening());
    EXPECT_EQ(form->Network().ServiceAnnouncer->CurrentState(), pv::ServiceAnnouncer::State::Off);
    EXPECT_TRUE(WaitFor([this] { return PinvaleRows().isEmpty(); }, 10000));
}

// Without any daemon (libdbus keeps the first bus address a process uses, so
// this suite comes second: by then the private bus, if any, is gone).
class AnnouncementWithoutDaemon : public pv::test::ReceivingServerTest
{
};

TEST_F(AnnouncementWithoutDaemon, TheServerRunsAndNothingIsAnnounced)
{
    ASSERT_TRUE(form->Network().IdTCPServer->IsListening());
    ASSERT_NE(form->Network().ServiceAnnouncer, nullptr);
    EXPECT_EQ(form->Network().ServiceAnnouncer->CurrentState(), pv::ServiceAnnouncer::State::Off);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(form->Network().StartServer());
    EXPECT_TRUE(form->Network().StopServer());
    // Nothing waits for a daemon that is not there (a figure, not a bound).
    std::printf("[ figures  ] start and stop of the server without a daemon: %lld ms\n", qint64(clock.elapsed()));
    EXPECT_EQ(form->Network().ServiceAnnouncer->CurrentState(), pv::ServiceAnnouncer::State::Off);
}

} // namespace
