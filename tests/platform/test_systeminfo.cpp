/*
 * Checks how the machine's address, network state, host name and user name are found. The choice
 * of address runs on made-up interface lists and so does not depend on the machine. The other
 * tests ask the real system and compare the answers with Qt's host name and the passwd entry of
 * the effective user.
 */
#include "platform/SystemInfo.h"

#include <QSysInfo>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

pv::InterfaceInfo iface(const char *name, bool up, bool running, bool loopback, QStringList addresses)
{
    pv::InterfaceInfo info;
    info.name = QString::fromLatin1(name);
    info.up = up;
    info.running = running;
    info.loopback = loopback;
    for (const QString &a : addresses)
        info.addresses.append(QHostAddress(a));
    return info;
}

TEST(SystemInfo, LocalIpIsTheFirstIpv4OfAUsableInterface)
{
    const auto lo = iface("lo", true, true, true, {"127.0.0.1", "::1"});
    const auto down = iface("eth9", false, false, false, {"10.9.9.9"});
    const auto notRunning = iface("eth8", true, false, false, {"10.8.8.8"});
    const auto v6only = iface("wlan0", true, true, false, {"fe80::1", "2001:db8::5"});
    const auto eth0 = iface("eth0", true, true, false, {"fe80::2", "192.168.1.20", "192.168.1.21"});
    const auto eth1 = iface("eth1", true, true, false, {"10.0.0.5"});
    const struct
    {
        QList<pv::InterfaceInfo> interfaces;
        const char *ip;
        bool network;
    } cases[] = {
        {{}, "", false},
        {{lo}, "", false},
        {{lo, down, notRunning}, "", false},
        {{lo, v6only}, "", true},
        {{lo, down, v6only, eth0, eth1}, "192.168.1.20", true},
        {{eth1, eth0}, "10.0.0.5", true},
        {{iface("odd", true, true, false, {"127.0.0.2"}), eth1}, "10.0.0.5", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pv::PickLocalIP(c.interfaces), QString::fromLatin1(c.ip));
        EXPECT_EQ(pv::HasNetwork(c.interfaces), c.network);
    }
}

TEST(SystemInfo, RealMachineAnswersAreSane)
{
    const QString ip = LocalIP();
    // A machine without a network may give an empty string, so these checks apply to a found
    // address only.
    if (!ip.isEmpty()) {
        QHostAddress address(ip);
        EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol);
        EXPECT_FALSE(address.isLoopback());
        EXPECT_TRUE(NetworkPresent());
    }
    EXPECT_EQ(GetLocalComputerName(), QSysInfo::machineHostName());
    EXPECT_FALSE(GetLocalComputerName().isEmpty());
}

TEST(SystemInfo, UserNameIsTheProcessOwner)
{
    const passwd *pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(GetLocalUserName(), QString::fromLocal8Bit(pw->pw_name));
    // The passwd entry wins over the variable.
    const QByteArray saved = qgetenv("USER");
    qputenv("USER", "somebody-else");
    EXPECT_EQ(GetLocalUserName(), QString::fromLocal8Bit(pw->pw_name));
    qputenv("USER", saved);
}

} // namespace
