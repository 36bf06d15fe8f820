// Test tool: holds global hot keys on the X display and reports them on
// standard output, driven by commands on standard input:
//   register <id> <shortcut>   answers "registered <id> 1" or "... 0"
//   unregister <id>            answers "unregistered <id>"
// A pressed hot key prints "hotkey <id>". "ready <1|0>" comes first (1 = X11).
#include "platform/GlobalHotKeys.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void Say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    pv::GlobalHotKeys hotKeys;
    QObject::connect(&hotKeys, &pv::GlobalHotKeys::hotKey,
                     [](int id) { Say(QStringLiteral("hotkey %1").arg(id)); });

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList words = QString::fromUtf8(pending.left(end)).simplified().split(QLatin1Char(' '));
            pending.remove(0, end + 1);
            const int id = words.value(1).toInt();
            if (words.value(0) == QLatin1String("register") && words.size() == 3) {
                const QKeySequence sequence = QKeySequence::fromString(words[2], QKeySequence::PortableText);
                const bool ok = !sequence.isEmpty() && hotKeys.RegisterGlobalHotKey(id, sequence[0]);
                Say(QStringLiteral("registered %1 %2").arg(id).arg(ok ? 1 : 0));
            } else if (words.value(0) == QLatin1String("unregister")) {
                hotKeys.Unregister(id);
                Say(QStringLiteral("unregistered %1").arg(id));
            } else {
                Say(QStringLiteral("unknown"));
            }
        }
    });
    Say(QStringLiteral("ready %1").arg(hotKeys.IsAvailable() ? 1 : 0));
    return app.exec();
}
