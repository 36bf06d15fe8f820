#include "net/SocketChannel.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace pv::net {

SocketChannel::SocketChannel(QTcpSocket &socket, const Timeouts &timeouts)
    : m_socket(socket), m_timeouts(timeouts)
{
}

qint64 SocketChannel::Read(char *data, qint64 maxSize)
{
    if (m_socket.bytesAvailable() <= 0 && !m_socket.waitForReadyRead(m_timeouts.ReadMs)
        && m_socket.bytesAvailable() <= 0) {
        m_error = m_socket.errorString();
        return -1;
    }
    const qint64 got = m_socket.read(data, maxSize);
    if (got <= 0) {
        m_error = m_socket.errorString();
        return -1;
    }
    return got;
}

bool SocketChannel::Write(const char *data, qint64 size)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState || m_socket.write(data, size) != size) {
        m_error = m_socket.errorString();
        return false;
    }
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(m_timeouts.WriteMs)) {
            m_error = m_socket.errorString();
            return false;
        }
    }
    return true;
}

QString SocketChannel::ErrorString() const
{
    return m_error.isEmpty() ? m_socket.errorString() : m_error;
}

QString DottedAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    return address.toString();
}

QString SocketChannel::LocalAddress() const
{
    return DottedAddress(m_socket.localAddress());
}

SendResult SendSticker(const QString &host, quint16 port, const OutgoingSticker &sticker, TDateTime moment,
                       const Timeouts &timeouts)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(timeouts.ConnectMs))
        return SendResult{false, socket.errorString()};
    SocketChannel channel(socket, timeouts);
    const SendResult result = RunSender(channel, sticker, moment);
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return result;
}

} // namespace pv::net
