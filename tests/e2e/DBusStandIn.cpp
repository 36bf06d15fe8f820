// A stand-in for a desktop service on the test desktop's private session bus,
// for the program to talk to: "portal" (global shortcuts), "portal-error"
// (a portal whose CreateSession fails) or "notifications". It reports on
// standard output, one line each:
//   ready | call <method> | bind <id>=<trigger> <id>=<trigger> | notify <id> <actions> <summary>|<body>
// and takes commands on standard input:
//   activate <shortcut id> | click <notification id>
#include "support/FakeDesktopServices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Without the flush, text bound for a pipe would sit in the C library's buffer and the test would
// wait for a line already written.
void Say(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

// Ends with 1 when there is no bus or the service cannot register, and with 2 for an unknown or
// absent role; an absent one reads as an empty string.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString role = app.arguments().value(1);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("no session bus\n", stderr);
        return 1;
    }
    // Declared out here so that the chosen service outlives its branch and lasts as long as the
    // event loop. At most one of the two is set, which the command handler relies on.
    std::unique_ptr<pv::test::FakePortal> portal;
    std::unique_ptr<pv::test::FakeNotifications> notifications;
    if (role == QLatin1String("portal") || role == QLatin1String("portal-error")) {
        portal = std::make_unique<pv::test::FakePortal>(bus, role == QLatin1String("portal")
                                                                 ? pv::test::FakePortal::Mode::Works
                                                                 : pv::test::FakePortal::Mode::SessionRefused);
        // The callbacks are in place before Register, so even the first call from the bus is
        // reported.
        portal->OnCall = [](const QString &member) { Say(QStringLiteral("call ") + member); };
        portal->OnBind = [](const pv::test::FakePortal::Bind &bind) {
            QStringList parts;
            for (auto it = bind.shortcuts.cbegin(); it != bind.shortcuts.cend(); ++it)
                parts << it.key() + QLatin1Char('=') + it.value().second;
            Say(QStringLiteral("bind ") + parts.join(QLatin1Char(' ')));
        };
        if (!portal->Register())
            return 1;
    } else if (role == QLatin1String("notifications")) {
        notifications = std::make_unique<pv::test::FakeNotifications>(bus);
        notifications->OnNotify = [](const pv::test::FakeNotifications::Shown &shown) {
            QString body = shown.body;
            // A report is one line, so a line break in the body goes out as a backslash and an n.
            body.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            // The id is filled in first, then the three texts in a single pass, so a "%4" inside a
            // summary stays as it is. No actions show as "-", which keeps the number of fields
            // steady.
            Say(QStringLiteral("notify %1 %2 %3|%4")
                    .arg(shown.id)
                    .arg(shown.actions.isEmpty() ? QStringLiteral("-") : shown.actions.join(QLatin1Char(',')),
                         shown.summary, body));
        };
        if (!notifications->Register())
            return 1;
    } else {
        std::fputs("usage: pv_dbus_standin portal|portal-error|notifications\n", stderr);
        return 2;
    }

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[512];
        const ssize_t size = ::read(STDIN_FILENO, buffer, sizeof buffer - 1);
        // Zero means the test closed its end of the pipe, which is the way to stop this process.
        if (size <= 0) {
            QCoreApplication::quit();
            return;
        }
        for (const QByteArray &line : QByteArray(buffer, size).split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            // The piece after the last line break is empty and counts as one word, so it drops out
            // here.
            if (words.size() != 2)
                continue;
            if (words[0] == "activate" && portal)
                portal->Activate(QString::fromUtf8(words[1]));
            else if (words[0] == "click" && notifications)
                notifications->Click(words[1].toUInt());
        }
    });
    // Said only once the service is registered and the input is watched: after this line the test
    // may call and command.
    Say(QStringLiteral("ready"));
    return app.exec();
}
