/*
 * Asks the system who runs the process, what the host is called and which network interfaces
 * exist. The network part has two halves: SystemInterfaces copies Qt's view into plain
 * InterfaceInfo records, and PickLocalIP and HasNetwork decide from such a list alone, sharing the
 * usable test. LocalIP and NetworkPresent join the halves and take a new snapshot on each call.
 */
#include "platform/SystemInfo.h"

#include <QNetworkInterface>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString GetLocalUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; the buffer still needs some size then.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry and reports that through a null found,
    // so both are tested. pw_name points into buffer and has to be converted before the function
    // returns.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name
        && found->pw_name[0] != '\0')
        return QString::fromLocal8Bit(found->pw_name);
    // No passwd entry (containers, odd NSS setups): the login variable is all there is.
    return qEnvironmentVariable("USER");
}

QString GetLocalComputerName()
{
    return QSysInfo::machineHostName();
}

namespace pv {

QList<InterfaceInfo> SystemInterfaces()
{
    QList<InterfaceInfo> result;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        InterfaceInfo info;
        info.name = iface.name();
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        info.up = flags.testFlag(QNetworkInterface::IsUp);
        info.running = flags.testFlag(QNetworkInterface::IsRunning);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            info.addresses.append(entry.ip());
        result.append(info);
    }
    return result;
}

static bool usable(const InterfaceInfo &iface)
{
    return iface.up && iface.running && !iface.loopback;
}

QString PickLocalIP(const QList<InterfaceInfo> &interfaces)
{
    for (const InterfaceInfo &iface : interfaces) {
        if (!usable(iface))
            continue;
        for (const QHostAddress &address : iface.addresses) {
            // An IPv6 address is passed over, and the search goes on with the interface's next
            // address.
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address.toString();
        }
    }
    return {};
}

bool HasNetwork(const QList<InterfaceInfo> &interfaces)
{
    for (const InterfaceInfo &iface : interfaces) {
        if (usable(iface))
            return true;
    }
    return false;
}

} // namespace pv

QString LocalIP()
{
    return pv::PickLocalIP(pv::SystemInterfaces());
}

bool NetworkPresent()
{
    return pv::HasNetwork(pv::SystemInterfaces());
}
