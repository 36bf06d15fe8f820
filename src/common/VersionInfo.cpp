/*
 * Answers version queries from strings built in at compile time, without reading a version
 * resource from the named file. Setting a file name triggers a reload, which fills the table only
 * when that path resolves to the running executable; the getters then just index the table by
 * type.
 */
#include "common/VersionInfo.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

namespace {

bool IsOwnExecutable(const QString &fileName)
{
    if (fileName.isEmpty() || !QCoreApplication::instance())
        return false;
    // Canonical paths resolve links and relative parts, so different spellings of the same file
    // compare equal.
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString given = QFileInfo(fileName).canonicalFilePath();
    // A file that does not exist has an empty canonical path, so two unresolved paths would
    // otherwise count as equal.
    return !own.isEmpty() && given == own;
}

} // namespace

namespace pv {

QString VersionKeyName(TVersionType type)
{
    // The order must follow TVersionType, whose values index this array.
    static const char *const kNames[TVersionInfo::kVersionTypeCount] = {
        "CompanyName",      "FileDescription", "FileVersion", "InternalName",
        "LegalCopyright",   "LegalTradeMark",  "OriginalFileName", "ProductName",
        "ProductVersion",   "Comments",
    };
    if (type < 0 || type >= TVersionInfo::kVersionTypeCount)
        return {};
    return QString::fromLatin1(kNames[type]);
}

std::array<QString, TVersionInfo::kVersionTypeCount> BuiltInVersionStrings()
{
    // File versions carry four numbers; the about box splits them into the
    // main version and the build at the second dot.
    QStringList fileVersion = QStringLiteral(PV_VERSION).split(QLatin1Char('.'));
    while (fileVersion.size() < 4)
        fileVersion.append(QStringLiteral("0"));

    // The trademark and comments entries are not assigned, so they stay empty.
    std::array<QString, TVersionInfo::kVersionTypeCount> strings;
    strings[vtCompanyName] = QStringLiteral(PV_COMPANY_NAME);
    strings[vtFileDescription] = QStringLiteral(PV_DESCRIPTION);
    strings[vtFileVersion] = fileVersion.join(QLatin1Char('.'));
    strings[vtInternalName] = QStringLiteral(PV_EXECUTABLE_NAME);
    strings[vtLegalCopyright] = QString::fromUtf8(PV_LEGAL_COPYRIGHT);
    strings[vtOriginalFileName] = QStringLiteral(PV_EXECUTABLE_NAME);
    strings[vtProductName] = QStringLiteral(PV_PRODUCT_TITLE);
    strings[vtProductVersion] = QStringLiteral(PV_VERSION);
    return strings;
}

} // namespace pv

TVersionInfo::TVersionInfo(QObject *parent)
    : QObject(parent)
{
}

void TVersionInfo::SetFileName(const QString &fileName)
{
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    LoadVersionStrings();
}

QString TVersionInfo::GetVersionString(TVersionType type) const
{
    if (type < 0 || type >= kVersionTypeCount)
        return {};
    return m_strings[type];
}

void TVersionInfo::LoadVersionStrings()
{
    // Cleared first, so switching from the own executable to another file leaves no old strings
    // behind.
    m_strings = {};
    if (IsOwnExecutable(m_fileName))
        m_strings = pv::BuiltInVersionStrings();
}
