#include "platform/Autostart.h"

#include "core/Globals.h"
#include "platform/DataFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString programPath(const QString &executable)
{
    return executable.isEmpty() ? QCoreApplication::applicationFilePath() : executable;
}

// Desktop entry values are one line; these escapes keep a path with odd
// characters one line and one argument.
QString escapeValue(const QString &text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default: out += c; break;
        }
    }
    return out;
}

// The Exec value of the entry, or a null string when it has none.
QString readExec(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An entry is a few lines; a huge file is not ours.
    const QByteArray bytes = file.read(1 << 20);
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    bool inEntry = false;
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            inEntry = trimmed == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || trimmed.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed() == QLatin1String("Exec"))
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace

namespace pv {

QString AutostartFilePath()
{
    return ConfigHomeLocation() + QStringLiteral("/autostart/") + ProductTitle() + QStringLiteral(".desktop");
}

QString AutostartExecValue(const QString &executable)
{
    // Inside double quotes the Exec rules reserve ", `, $ and \ (escaped
    // with a backslash) and % (doubled); then the value itself is escaped.
    QString quoted = QStringLiteral("\"");
    for (QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return escapeValue(quoted);
}

} // namespace pv

bool SetRunAtStartup(bool enable, QString *error, const QString &executable)
{
    if (error)
        error->clear();
    const QString path = pv::AutostartFilePath();

    if (!enable) {
        // Removal failures are not reported, as when the value cannot be deleted.
        if (QFileInfo::exists(path))
            QFile::remove(path);
        return true;
    }

    // The folder plays the part of the key that may not open: without it,
    // nothing is written and nothing is said.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return true;

    const QString title = escapeValue(ProductTitle());
    QByteArray text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + title.toUtf8() + "\n";
    text += "Comment=Desktop sticky notes\n";
    text += "Exec=" + pv::AutostartExecValue(programPath(executable)).toUtf8() + "\n";
    // The installed icon, so session settings show the entry with it.
    text += "Icon=org.pinvale.Pinvale\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";

    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
        ok = file.write(text) == text.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok && error)
        *error = QStringLiteral("Unable to write to %1").arg(path);
    return ok;
}

bool IsRunAtStartup(const QString &executable)
{
    const QString path = pv::AutostartFilePath();
    if (!QFileInfo::exists(path))
        return false;
    const QString exec = readExec(path);
    return !exec.isNull() && exec == pv::AutostartExecValue(programPath(executable));
}
