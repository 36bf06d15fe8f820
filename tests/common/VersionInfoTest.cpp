// Version strings of the program's own file, and the system description.
#include "common/OsInfo.h"
#include "common/VersionInfo.h"

#include "BuildInfo.h"
#include "core/Globals.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks the version strings reported for a file name, and the text describing the running system.
// Setting a new file name triggers a load, which fills the strings when the name leads to the
// running executable and leaves them empty for the other files tried. The subclass counts those
// loads through the virtual hook, so a test can tell a reload from a repeated name. The system
// text is checked in parts, formatting and kernel release parsing with fixed input, then once on
// the live machine by its shape alone.
class CountingVersionInfo : public TVersionInfo
{
public:
    int loads = 0;
    void LoadVersionStrings() override
    {
        ++loads;
        // The base call does the real loading; without it the strings would stay empty and only
        // the count would change.
        TVersionInfo::LoadVersionStrings();
    }
};

bool AllEmpty(const TVersionInfo &info)
{
    // Walks the types by number, which relies on the enum values running from 0 without gaps.
    for (int t = 0; t < TVersionInfo::kVersionTypeCount; ++t)
        if (!info.GetVersionString(static_cast<TVersionType>(t)).isEmpty())
            return false;
    return true;
}

TEST(TVersionInfo, StartsEmpty)
{
    TVersionInfo info;
    EXPECT_TRUE(info.FileName().isEmpty());
    EXPECT_TRUE(AllEmpty(info));
}

TEST(TVersionInfo, GivesTheBuiltInStringsForTheOwnExecutable)
{
    TVersionInfo info;
    info.SetFileName(QCoreApplication::applicationFilePath());
    EXPECT_EQ(info.ProductName(), ProductTitle());
    EXPECT_EQ(info.CompanyName(), QStringLiteral(PV_COMPANY_NAME));
    EXPECT_EQ(info.ProductVersion(), QStringLiteral(PV_VERSION));
    EXPECT_EQ(info.LegalCopyright(),
              QString::fromUtf8("Copyright © 2026 ") + QStringLiteral(PV_COMPANY_NAME));
    EXPECT_EQ(info.FileDescription(), QStringLiteral(PV_DESCRIPTION));
    EXPECT_EQ(info.OriginalFileName(), QStringLiteral("sticker"));
    // Four numbers, starting with the project's version.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(info.FileVersion())
                    .hasMatch())
        << info.FileVersion().toStdString();
    EXPECT_TRUE(info.FileVersion().startsWith(QStringLiteral(PV_VERSION)));
}

TEST(TVersionInfo, PropertiesMatchGetVersionString)
{
    TVersionInfo info;
    info.SetFileName(QCoreApplication::applicationFilePath());
    // Ties together the three ways to one string: the accessor, the enum value and the key. The
    // key serves both as the version key name and as the Qt property name, so renaming either side
    // alone breaks a row.
    const struct {
        TVersionType type;
        QString value;
        const char *key;
    } members[] = {
        {vtCompanyName, info.CompanyName(), "CompanyName"},
        {vtFileDescription, info.FileDescription(), "FileDescription"},
        {vtFileVersion, info.FileVersion(), "FileVersion"},
        {vtInternalName, info.InternalName(), "InternalName"},
        {vtLegalCopyright, info.LegalCopyright(), "LegalCopyright"},
        {vtLegalTradeMark, info.LegalTradeMark(), "LegalTradeMark"},
        {vtOriginalFileName, info.OriginalFileName(), "OriginalFileName"},
        {vtProductName, info.ProductName(), "ProductName"},
        {vtProductVersion, info.ProductVersion(), "ProductVersion"},
        {vtComments, info.Comments(), "Comments"},
    };
    for (const auto &m : members) {
        EXPECT_EQ(info.GetVersionString(m.type), m.value) << m.key;
        EXPECT_EQ(pv::VersionKeyName(m.type), QString::fromLatin1(m.key));
        EXPECT_EQ(info.property(m.key).toString(), m.value) << m.key;
    }
}

TEST(TVersionInfo, AnyOtherFileGivesEmptyStrings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString other = dir.filePath(QStringLiteral("other"));
    // The copy must succeed, or the check below would pass merely because the file is absent.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), other));
    TVersionInfo info;
    info.SetFileName(other); // same bytes, different file
    EXPECT_TRUE(AllEmpty(info));
    info.SetFileName(dir.filePath(QStringLiteral("missing")));
    EXPECT_TRUE(AllEmpty(info));
}

TEST(TVersionInfo, ALinkToTheOwnExecutableCounts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("link"));
    // The link has another name and directory than the executable, so comparing the paths as plain
    // text would not match them.
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), link));
    TVersionInfo info;
    info.SetFileName(link);
    EXPECT_EQ(info.ProductName(), ProductTitle());
}

TEST(TVersionInfo, ReloadsOnlyWhenTheFileNameChanges)
{
    CountingVersionInfo info;
    const QString own = QCoreApplication::applicationFilePath();
    info.SetFileName(own);
    EXPECT_EQ(info.loads, 1);
    info.SetFileName(own);
    EXPECT_EQ(info.loads, 1);
    EXPECT_FALSE(info.ProductName().isEmpty());

    info.SetFileName(own + QStringLiteral(".missing"));
    // A name that leads to no file still counts as a load, and it must clear the strings of the
    // previous file.
    EXPECT_EQ(info.loads, 2);
    EXPECT_TRUE(AllEmpty(info));

    // Writing through the Qt property must reload just as the setter does; the name changes back
    // from the missing file, so the count goes from 2 to 3.
    info.setProperty("FileName", own);
    EXPECT_EQ(info.loads, 3);
    EXPECT_EQ(info.ProductName(), ProductTitle());
}

TEST(TVersionInfo, OutOfRangeTypeIsEmpty)
{
    TVersionInfo info;
    info.SetFileName(QCoreApplication::applicationFilePath());
    // The table of types above has ten rows, so counting from 0 the value 10 is the first past the
    // end; -1 covers the lower bound.
    EXPECT_TRUE(info.GetVersionString(static_cast<TVersionType>(10)).isEmpty());
    EXPECT_TRUE(info.GetVersionString(static_cast<TVersionType>(-1)).isEmpty());
}

TEST(OsDescription, FormatsNameVersionBuildAndDistribution)
{
    // An empty distribution drops the colon as well, giving "(Build 133)". The "%1" inside a
    // distribution name must come out unchanged, which chained QString::arg calls would break by
    // substituting into text already inserted.
    const struct {
        const char *name;
        int major, minor, build;
        const char *distribution;
        const char *text;
    } cases[] = {
        {"Linux", 6, 1, 0, "Debian GNU/Linux 12 (bookworm)",
         "Linux 6.1 (Build 0: Debian GNU/Linux 12 (bookworm))"},
        {"Linux", 5, 15, 133, "", "Linux 5.15 (Build 133)"},
        {"Windows NT", 5, 1, 2600, "Service Pack 2", "Windows NT 5.1 (Build 2600: Service Pack 2)"},
        {"Linux", 6, 8, 12, "100% %1 distro", "Linux 6.8 (Build 12: 100% %1 distro)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pv::FormatOsDescription(QString::fromLatin1(c.name), c.major, c.minor, c.build,
                                          QString::fromLatin1(c.distribution)),
                  QString::fromLatin1(c.text));
}

TEST(OsDescription, ParsesKernelReleases)
{
    const struct {
        const char *release;
        int major, minor, patch;
    } cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.133.1-microsoft-standard-WSL2", 5, 15, 133},
        {"6.8", 6, 8, 0},
        {"4", 4, 0, 0},
        {"6.10.3+", 6, 10, 3},
        {"", 0, 0, 0},
        {"unknown", 0, 0, 0},
    };
    for (const auto &c : cases) {
        const pv::KernelVersion v = pv::ParseKernelVersion(QString::fromLatin1(c.release));
        EXPECT_EQ(v.major, c.major) << c.release;
        EXPECT_EQ(v.minor, c.minor) << c.release;
        EXPECT_EQ(v.patch, c.patch) << c.release;
    }
}

TEST(OsDescription, DescribesTheRunningSystem)
{
    const QString text = OsDescription();
    // Only the shape is fixed, since the numbers depend on the machine. The group after the build
    // number is optional, but a colon must be followed by some text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Linux \\d+\\.\\d+ \\(Build \\d+(: .+)?\\)$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

} // namespace
