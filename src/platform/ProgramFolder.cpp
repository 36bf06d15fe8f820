#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef PV_DATA_FROM_BIN
#define PV_DATA_FROM_BIN "../share/pinvale"
#endif

namespace {

QString &FolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

namespace pv {

QString ProgramDataFolderFor(const QString &executableDir)
{
    // The relative step from bin to the data folder comes from the install
    // layout, so a prefix moved as a whole (or unpacked elsewhere) still works.
    const QString installed = QDir::cleanPath(executableDir + QLatin1Char('/') + QStringLiteral(PV_DATA_FROM_BIN));
    if (QFileInfo(installed).isDir())
        return installed;
    return QDir::cleanPath(executableDir);
}

QString ProgramDataFolder()
{
    const QString &folder = FolderOverride();
    if (!folder.isEmpty())
        return folder;
    return ProgramDataFolderFor(QCoreApplication::applicationDirPath());
}

void SetProgramDataFolder(const QString &folder)
{
    FolderOverride() = folder;
}

QString ProgramDataPath(const QString &name)
{
    return ProgramDataFolder() + QLatin1Char('/') + name;
}

} // namespace pv
