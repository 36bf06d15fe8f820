/*
 * Runs the note protocol over a blocking TCP socket under deadlines that grow with the bytes
 * moved. Read and Write ask TimeLeft how long they may wait and report their bytes through
 * moved(), which feeds the budgets of both the step and the connection. The first write after a
 * read opens a new step. SendSticker connects, runs the sender over such a channel and closes.
 */
#include "net/SocketChannel.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

namespace pv::net {

SocketChannel::SocketChannel(QTcpSocket &socket, const Timeouts &timeouts)
    : m_socket(socket), m_timeouts(timeouts)
{
    m_socket.setReadBufferSize(ReadAheadBytes);
    m_connection.start();
    m_step.start();
}

qint64 SocketChannel::TimeLeft() const
{
    // Keeps a rate of zero or less from dividing by zero.
    const qint64 rate = std::max(1, m_timeouts.MinBytesPerSecond);
    // With ReadMs 30000 and 8192 bytes a second, a step that has moved 81920 bytes may last 30000
    // + 10000 ms. The result can be negative, which callers treat as run out.
    qint64 left = m_timeouts.ReadMs + m_stepBytes * 1000 / rate - m_step.elapsed();
    if (m_timeouts.ConnectionMs > 0)
        left = std::min(left, m_timeouts.ConnectionMs + m_connectionBytes * 1000 / rate - m_connection.elapsed()
                                  + m_excusedMs);
    return left;
}

void SocketChannel::moved(qint64 bytes)
{
    m_stepBytes += bytes;
    m_connectionBytes += bytes;
}

qint64 SocketChannel::Read(char *data, qint64 maxSize)
{
    // Marks the step as answered, so the next Write starts a new one. Further reads stay in the
    // same step and share its deadline.
    m_reading = true;
    while (m_socket.bytesAvailable() <= 0) {
        const qint64 left = TimeLeft();
        if (left <= 0) {
            m_error = TooSlowText;
            return -1;
        }
        // The cap keeps a very long budget within the int that the wait takes.
        if (m_socket.waitForReadyRead(int(std::min<qint64>(left, 1 << 30))))
            continue;
        if (m_socket.bytesAvailable() > 0)
            break;
        // Only a wait that ran out goes round again, to the deadline.
        if (m_socket.error() != QAbstractSocket::SocketTimeoutError
            || m_socket.state() != QAbstractSocket::ConnectedState) {
            m_error = m_socket.errorString();
            return -1;
        }
    }
    const qint64 got = m_socket.read(data, maxSize);
    if (got <= 0) {
        m_error = m_socket.errorString();
        return -1;
    }
    moved(got);
    return got;
}

bool SocketChannel::Write(const char *data, qint64 size)
{
    // Lock step: a write after reading starts the next step.
    if (m_reading) {
        m_reading = false;
        m_step.restart();
        m_stepBytes = 0;
    }
    if (m_socket.state() != QAbstractSocket::ConnectedState || m_socket.write(data, size) != size) {
        m_error = m_socket.errorString();
        return false;
    }
    // Credited before the bytes have gone out, so a large block has its extra time while the loop
    // below waits for it.
    moved(size);
    QElapsedTimer clock;
    clock.start();
    while (m_socket.bytesToWrite() > 0) {
        // WriteMs bounds this block whatever its size; the step or the connection may end it
        // sooner.
        const qint64 left = std::min<qint64>(m_timeouts.WriteMs - clock.elapsed(), TimeLeft());
        if (left <= 0) {
            m_error = TooSlowText;
            return false;
        }
        if (!m_socket.waitForBytesWritten(int(left)) && (m_socket.error() != QAbstractSocket::SocketTimeoutError
                                                          || m_socket.state() != QAbstractSocket::ConnectedState)) {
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
