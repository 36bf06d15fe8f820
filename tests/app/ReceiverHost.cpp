// A receiving server in a process of its own, for the test that kills the
// program in the middle of an attachment: listens on 127.0.0.2 (any free
// port), stores into the folder named on the command line, prints its port
// and serves until it is killed.
#include "net/ReceivingServer.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    pv::net::ServerHost host;
    host.Admit = [](const pv::net::Identity &, const QString &) {
        return std::optional<pv::net::ReceiverSettings>(pv::net::ReceiverSettings{true, 10, 100000});
    };
    host.ShowReceivedNote = [](const pv::net::ReceivedNote &) { return true; };
    pv::net::ReceivingServer server(host);
    if (!server.Start(QHostAddress(QStringLiteral("127.0.0.2")), 0, QString::fromLocal8Bit(argv[1])))
        return 1;
    std::printf("%u\n", unsigned(server.Port()));
    std::fflush(stdout);
    return app.exec();
}
