#pragma once
// The version strings of an executable. They are compiled into the program,
// so only the program's own file has them; any other file gives empty strings.
#include <QObject>
#include <QString>

#include <array>

enum TVersionType {
    vtCompanyName,
    vtFileDescription,
    vtFileVersion,
    vtInternalName,
    vtLegalCopyright,
    vtLegalTradeMark,
    vtOriginalFileName,
    vtProductName,
    vtProductVersion,
    vtComments,
};

class TVersionInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString CompanyName READ CompanyName)
    Q_PROPERTY(QString FileDescription READ FileDescription)
    Q_PROPERTY(QString FileVersion READ FileVersion)
    Q_PROPERTY(QString InternalName READ InternalName)
    Q_PROPERTY(QString LegalCopyright READ LegalCopyright)
    Q_PROPERTY(QString LegalTradeMark READ LegalTradeMark)
    Q_PROPERTY(QString OriginalFileName READ OriginalFileName)
    Q_PROPERTY(QString ProductName READ ProductName)
    Q_PROPERTY(QString ProductVersion READ ProductVersion)
    Q_PROPERTY(QString Comments READ Comments)

public:
    static constexpr int kVersionTypeCount = vtComments + 1;

    explicit TVersionInfo(QObject *parent = nullptr);

    QString FileName() const { return m_fileName; }
    // Reloads every string when the name differs from the current one.
    void SetFileName(const QString &fileName);

    virtual QString GetVersionString(TVersionType type) const;
    virtual void LoadVersionStrings();

    QString CompanyName() const { return GetVersionString(vtCompanyName); }
    QString FileDescription() const { return GetVersionString(vtFileDescription); }
    QString FileVersion() const { return GetVersionString(vtFileVersion); }
    QString InternalName() const { return GetVersionString(vtInternalName); }
    QString LegalCopyright() const { return GetVersionString(vtLegalCopyright); }
    QString LegalTradeMark() const { return GetVersionString(vtLegalTradeMark); }
    QString OriginalFileName() const { return GetVersionString(vtOriginalFileName); }
    QString ProductName() const { return GetVersionString(vtProductName); }
    QString ProductVersion() const { return GetVersionString(vtProductVersion); }
    QString Comments() const { return GetVersionString(vtComments); }

private:
    QString m_fileName;
    std::array<QString, kVersionTypeCount> m_strings;
};

namespace pv {

// The key of a version string: the member's name without "vt" ("FileVersion").
QString VersionKeyName(TVersionType type);

// The strings the build compiles into the program, indexed by TVersionType.
// FileVersion always has four numbers ("1.0.0.0").
std::array<QString, TVersionInfo::kVersionTypeCount> BuiltInVersionStrings();

} // namespace pv
