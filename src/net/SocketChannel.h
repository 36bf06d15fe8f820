#pragma once
// A Channel over a blocking QTcpSocket, and the sender's whole conversation
// (connect, run the protocol, close) for a worker thread.
//
// Both block the calling thread: the socket belongs to that thread and is
// driven with QTcpSocket's waitFor... calls, without an event loop.
//
// Against a peer that misbehaves on purpose:
// - the socket reads ahead at most ReadAheadBytes: a peer that streams while
//   this side waits for a write to go through cannot fill memory;
// - every step (what this side writes and the peer's answer to it) has a
//   deadline, and so may the whole connection: a time-out plus the time the
//   bytes moved take at MinBytesPerSecond. A large block gets the time it
//   needs; a trickle of a byte a second does not keep a step alive.
#include "core/Protocol.h"

#include <QElapsedTimer>
#include <QString>

class QHostAddress;
class QTcpSocket;

namespace pv::net {

// Most bytes the socket takes from the system ahead of the reader.
inline constexpr qint64 ReadAheadBytes = 32 * 1024;

struct Timeouts
{
    int ConnectMs = 15000;
    // A step: from this side's first write to the end of the peer's answer.
    int ReadMs = 30000;
    // One write going through (and never longer than the step allows).
    int WriteMs = 30000;
    // What the bytes of a step (and of the connection) earn: one second per
    // this many bytes on top of the time-outs.
    int MinBytesPerSecond = 8 * 1024;
    // The whole connection, plus what its bytes earn; 0: no bound.
    int ConnectionMs = 0;
};

class SocketChannel : public Channel
{
public:
    SocketChannel(QTcpSocket &socket, const Timeouts &timeouts);

    qint64 Read(char *data, qint64 maxSize) override;
    bool Write(const char *data, qint64 size) override;
    QString ErrorString() const override;
    QString LocalAddress() const override;

    // Milliseconds left before the step or the connection runs out.
    qint64 TimeLeft() const;
    // Time this side spent waiting for its user (a first contact's
    // question) is not counted against the connection; the reply that
    // follows starts a step of its own.
    void Excuse(qint64 ms) { m_excusedMs += ms; }

private:
    void moved(qint64 bytes);

    QTcpSocket &m_socket;
    Timeouts m_timeouts;
    QString m_error;
    QElapsedTimer m_connection;
    QElapsedTimer m_step;
    qint64 m_stepBytes = 0;
    qint64 m_connectionBytes = 0;
    bool m_reading = true;
    qint64 m_excusedMs = 0;
};

// The text of a step or connection that ran out of time.
inline const QString TooSlowText = QStringLiteral("The peer was too slow: the time for this step ran out.");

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
