#pragma once
// A private Avahi daemon for tests: a D-Bus and an avahi-daemon inside a
// network, mount and process namespace that the test creates, with only the
// loopback interface in it, so no packet can leave it. Start() points this
// process's DBUS_SYSTEM_BUS_ADDRESS at the private bus, so the program's
// Avahi calls reach that daemon and no other. Start it before this process
// makes any other Avahi call: the bus address is taken once per process.
#include "WaitFor.h"
#include "platform/ZeroConf.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

namespace pv::test {

inline QString FindTool(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found;
}

inline bool WriteText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// The daemon's host name inside the namespace.
inline const QString kHost = QStringLiteral("pinvale-probe.local");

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

} // namespace pv::test
