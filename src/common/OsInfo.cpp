#include "common/OsInfo.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace pv {

KernelVersion ParseKernelVersion(const QString &release)
{
    static const QRegularExpression kLeadingNumbers(
        QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    KernelVersion version;
    const QRegularExpressionMatch match = kLeadingNumbers.match(release.trimmed());
    if (!match.hasMatch())
        return version;
    version.major = match.captured(1).toInt();
    version.minor = match.captured(2).toInt();
    version.patch = match.captured(3).toInt();
    return version;
}

KernelVersion CurrentKernelVersion()
{
    return ParseKernelVersion(QSysInfo::kernelVersion());
}

QString FormatOsDescription(const QString &name, int major, int minor, int build,
                            const QString &distribution)
{
    // One substitution pass, so a '%' in the distribution's name stays as it is.
    const QString numbers = QStringLiteral("%1.%2").arg(major).arg(minor);
    if (distribution.isEmpty())
        return QStringLiteral("%1 %2 (Build %3)").arg(name, numbers, QString::number(build));
    return QStringLiteral("%1 %2 (Build %3: %4)")
        .arg(name, numbers, QString::number(build), distribution);
}

} // namespace pv

QString OsDescription()
{
    const pv::KernelVersion kernel = pv::CurrentKernelVersion();
    // Without an os-release file Qt names the kernel instead of a
    // distribution, which the first half of the text already says.
    QString distribution;
    if (QSysInfo::productType() != QLatin1String("unknown"))
        distribution = QSysInfo::prettyProductName();
    return pv::FormatOsDescription(QStringLiteral("Linux"), kernel.major, kernel.minor,
                                   kernel.patch, distribution);
}
