#include "platform/DataFolders.h"

#include "core/Globals.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString xdgOr(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + u'/' + fallbackUnderHome);
}

QString withSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

// The product folder holds private notes: it is made for the user alone.
// Parents are made with the usual permissions; an existing folder is left as it is.
void makeFolder(const QString &path)
{
    QDir dir;
    if (dir.exists(path))
        return;
    const QString clean = QDir::cleanPath(path);
    const QString parent = QFileInfo(clean).path();
    if (!dir.mkpath(parent))
        return;
    dir.mkdir(clean, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString productFolder(const QString &base)
{
    return withSlash(base) + ProductTitle() + QStringLiteral(" Files/");
}

} // namespace

namespace pv {

QString DataHomeLocation()
{
    return xdgOr("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString CacheHomeLocation()
{
    return xdgOr("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString ConfigHomeLocation()
{
    return xdgOr("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString DocumentsLocation()
{
    const QString value = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // Reads user-dirs.dirs; falls back to ~/Documents.
    const QString standard = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!standard.isEmpty())
        return QDir::cleanPath(standard);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/Documents"));
}

} // namespace pv

void ChooseDataFolders()
{
    CommonDataFolder = productFolder(pv::CacheHomeLocation());
    makeFolder(CommonDataFolder);

    UserDataFolder = productFolder(pv::DataHomeLocation());
    DocumentsDataFolder = productFolder(pv::DocumentsLocation());
    makeFolder(UserDataFolder);
    makeFolder(DocumentsDataFolder);

    // IniPath holds the bare file name until now; keeping only its name makes
    // a second call harmless.
    IniPath = UserDataFolder + QFileInfo(IniPath).fileName();
}
