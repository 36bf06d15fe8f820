// Announcing and browsing through a real Avahi daemon: a private D-Bus and
// avahi-daemon run inside a network, mount and process namespace that this
// test creates, with only the loopback interface in it, so no packet can
// leave it. The program's side reaches that daemon only through
// DBUS_SYSTEM_BUS_ADDRESS, pointed at the private bus. Where the machine does
// not allow the namespace (no root, tools missing), the tests say why and
// skip; the double-based tests carry the behaviour then.
#include "net/ComputerBrowser.h"
#include "net/SelectPCWindow.h"
#include "platform/ZeroConf.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

bool WaitFor(const std::function<bool()> &condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(10);
    }
    return true;
}

QString FindTool(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found;
}

bool WriteText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// The daemon's host name inside the namespace.
const QString kHost = QStringLiteral("pinvale-probe.local");

class PrivateAvahi
{
public:
    ~PrivateAvahi() { Stop(); }

    // Empty when the daemon answers on the private bus; else why not.
    QString Start()
    {
        const QString unshare = FindTool(QStringLiteral("unshare"));
        const QString ip = FindTool(QStringLiteral("ip"));
        const QString dbus = FindTool(QStringLiteral("dbus-daemon"));
        const QString avahi = FindTool(QStringLiteral("avahi-daemon"));
        if (unshare.isEmpty() || ip.isEmpty() || dbus.isEmpty() || avahi.isEmpty())
            return QStringLiteral("needs unshare, ip, dbus-daemon and avahi-daemon (scripts/install-deps installs them)");
        // avahi-daemon insists on its own user for its runtime folder, which a
        // user namespace of an ordinary user cannot provide.
        if (geteuid() != 0)
            return QStringLiteral("a private avahi-daemon in its own network namespace needs root");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString root = m_dir.path();
        if (root.startsWith(QStringLiteral("/run/")))
            return QStringLiteral("the temporary folder lies under /run, which the namespace covers");
        const QString socket = root + QStringLiteral("/bus");
        if (socket.toUtf8().size() > 100)
            return QStringLiteral("the temporary folder's path is too long for a socket");

        const bool written =
            WriteText(root + QStringLiteral("/bus.conf"),
                      "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig>\n"
                      "  <type>system</type>\n"
                      "  <listen>unix:path="
                          + socket.toUtf8()
                          + "</listen>\n"
                            "  <auth>EXTERNAL</auth>\n"
                            "  <policy context=\"default\">\n"
                            "    <allow user=\"*\"/>\n"
                            "    <allow own=\"*\"/>\n"
                            "    <allow send_destination=\"*\"/>\n"
                            "    <allow receive_sender=\"*\"/>\n"
                            "  </policy>\n"
                            "</busconfig>\n")
            && WriteText(root + QStringLiteral("/avahi.conf"), "[server]\n"
                                                               "host-name=pinvale-probe\n"
                                                               "domain-name=local\n"
                                                               "use-ipv4=yes\n"
                                                               "use-ipv6=no\n"
                                                               "allow-interfaces=lo\n"
                                                               "enable-dbus=yes\n"
                                                               "[wide-area]\n"
                                                               "enable-wide-area=no\n"
                                                               "[publish]\n"
                                                               "publish-workstation=no\n"
                                                               "publish-hinfo=no\n"
                                                               "[reflector]\n"
                                                               "enable-reflector=no\n"
                                                               "[rlimits]\n")
            // Inside the namespaces: a /run of its own (the daemon's pid file,
            // and the machine's own bus socket out of sight), loopback up with
            // multicast, the bus, then the daemon on it.
            && WriteText(root + QStringLiteral("/inside.sh"),
                         "set -e\n"
                         "D=\"$1\"\n"
                         "mount -t tmpfs pinvale-run /run\n"
                         "mkdir -p /run/avahi-daemon\n"
                         "\"$2\" link set lo up\n"
                         "\"$2\" link set lo multicast on\n"
                         "\"$3\" --config-file=\"$D/bus.conf\" --nofork --nopidfile &\n"
                         "i=0\n"
                         "while [ ! -S \"$D/bus\" ]; do\n"
                         "  i=$((i+1)); [ $i -lt 200 ] || { echo 'the bus did not start'; exit 1; }\n"
                         "  sleep 0.05\n"
                         "done\n"
                         "DBUS_SYSTEM_BUS_ADDRESS=\"unix:path=$D/bus\" \"$4\" -f \"$D/avahi.conf\" --no-drop-root "
                         "--no-chroot --no-rlimits --no-proc-title &\n"
                         "wait\n");
        if (!written)
            return QStringLiteral("cannot write the daemons' configuration");

        m_process.setProgram(unshare);
        // A process namespace too: when its first process ends, the kernel
        // ends the bus and the daemon with it.
        m_process.setArguments({QStringLiteral("--net"), QStringLiteral("--mount"), QStringLiteral("--pid"),
                                QStringLiteral("--fork"), QStringLiteral("--kill-child"),
                                QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                                root + QStringLiteral("/inside.sh"), root, ip, dbus, avahi});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Should this test die, its namespace dies with it.
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("unshare did not start: ") + m_process.errorString();

        // From here on this process's Avahi calls go to the private bus.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socket.toUtf8());
        const std::unique_ptr<pv::ServiceDiscovery> probe = pv::CreateAvahiDiscovery();
        const bool answering = WaitFor(
            [&] {
                if (m_process.state() != QProcess::Running)
                    return true;
                return probe->Browse({}, 0, {}).State != pv::BrowseResult::Status::Unavailable;
            },
            15000);
        if (m_process.state() != QProcess::Running || !answering) {
            const QString log = QString::fromLocal8Bit(m_process.readAll()).trimmed();
            Stop();
            return QStringLiteral("the private daemon did not come up (this machine may not allow network "
                                  "namespaces): ")
                   + log;
        }
        return QString();
    }

    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QString Log() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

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
