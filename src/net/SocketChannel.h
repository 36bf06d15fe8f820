#pragma once
// A Channel over a blocking QTcpSocket, and the sender's whole conversation
// (connect, run the protocol, close) for a worker thread.
//
// Both block the calling thread: the socket belongs to that thread and is
// driven with QTcpSocket's waitFor... calls, without an event loop. Every
// wait is bounded by a time-out; one that expires fails the conversation with
// the socket's own message.
#include "net/Protocol.h"

#include <QString>

class QHostAddress;
class QTcpSocket;

namespace pv::net {

struct Timeouts
{
    int ConnectMs = 15000;
    int ReadMs = 30000;
    int WriteMs = 30000;
};

class SocketChannel : public Channel
{
public:
    SocketChannel(QTcpSocket &socket, const Timeouts &timeouts);

    qint64 Read(char *data, qint64 maxSize) override;
    bool Write(const char *data, qint64 size) override;
    QString ErrorString() const override;
    QString LocalAddress() const override;

private:
    QTcpSocket &m_socket;
    Timeouts m_timeouts;
    QString m_error;
};

// The dotted IPv4 form of an address (IPv4-mapped IPv6 addresses included);
// other addresses in their usual text form.
QString DottedAddress(const QHostAddress &address);

// Connects to host:port, runs the sender's side and closes the connection.
// Meant for a worker thread: the caller's user-interface thread waits in a
// local event loop meanwhile. A failure to connect ends with the socket's
// message.
SendResult SendSticker(const QString &host, quint16 port, const OutgoingSticker &sticker, TDateTime moment,
                       const Timeouts &timeouts = Timeouts());

} // namespace pv::net
