#pragma once
// Who and where the program runs: user and computer names, the local IPv4
// address the receiving server binds to, and whether a network is there.
#include <QHostAddress>
#include <QList>
#include <QString>

// Login name of the user who owns the process; empty when it cannot be found.
QString GetLocalUserName();
// This computer's host name.
QString GetLocalComputerName();
// The first IPv4 address of an interface that is up, running and not a
// loopback, in dotted form; empty when there is none. (A host name that
// resolves to 127.x must not make the server unreachable.)
QString LocalIP();
// Some interface is up, running and not a loopback.
bool NetworkPresent();

namespace pv {
// What LocalIP and NetworkPresent look at, so tests can hand in any set.
struct InterfaceInfo
{
    QString name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    QList<QHostAddress> addresses;
};
QList<InterfaceInfo> SystemInterfaces();
QString PickLocalIP(const QList<InterfaceInfo> &interfaces);
bool HasNetwork(const QList<InterfaceInfo> &interfaces);
} // namespace pv
