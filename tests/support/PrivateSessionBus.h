/*
 * Runs a dbus-daemon as a child process with a generated configuration and hands out the address
 * it prints. Address() is useful only after Start() has returned an empty string; Stop() or the
 * destructor ends the daemon.
 */
#pragma once
// A session bus of the test's own: a dbus-daemon on a socket in a temporary
// folder, so nothing reaches the machine's own session bus.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace pv::test {

class PrivateSessionBus
{
public:
    ~PrivateSessionBus() { Stop(); }

    static bool DaemonInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(); }

    // Empty when the bus runs; else why not.
    QString Start()
    {
        if (!DaemonInstalled())
            return QStringLiteral("dbus-daemon is not installed (scripts/install-deps installs it)");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString config = m_dir.filePath(QStringLiteral("session.conf"));
        const QString socket = m_dir.filePath(QStringLiteral("bus"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write %1").arg(config);
        // Any client may own any name and send to any destination, which lets a fake claim a real
        // service's name.
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>unix:path="
                   + socket.toUtf8()
                   + "</listen>\n"
                     "  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n"
                     "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n"
                     "    <allow own=\"*\"/>\n"
                     "  </policy>\n"
                     "</busconfig>\n");
        // Flushes the configuration to disk before the daemon reads it.
        file.close();
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        // --nofork keeps the daemon the direct child that Stop() can kill; --print-address=1
        // writes the address to standard output, read below.
        m_daemon.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        // Runs in the child before exec: the kernel kills the daemon when its parent dies, even if
        // a crash skips the destructor.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_daemon.start();
        if (!m_daemon.waitForStarted(10000))
            return QStringLiteral("dbus-daemon did not start");
        // One read may bring only part of the line, so this waits until a whole one is there, up
        // to ten seconds for each piece.
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(10000))
                return QStringLiteral("dbus-daemon did not say its address");
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return m_address.isEmpty() ? QStringLiteral("dbus-daemon said no address") : QString();
    }

    QString Address() const { return m_address; }

    void Stop()
    {
        // Makes a second call harmless, as when a test stops the bus before the destructor does.
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

private:
    // Declared before m_daemon and so destroyed after it: the folder with the socket outlasts the
    // process object.
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

} // namespace pv::test
