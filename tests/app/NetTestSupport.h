#pragma once
// Loopback helpers for the receiving-server tests: a client that speaks raw
// bytes on its own thread while the test's thread keeps the user-interface
// events running (the server hands its decisions to this thread).
#include "core/PackedStream.h"
#include "core/Wire.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <future>


namespace pv::test {

// Runs `work` on a thread of its own, processing this thread's events until
// it is done (or `limitMs` passed: then the result is waited for anyway).
template <typename R>
R RunBeside(const std::function<R()> &work, int limitMs = 60000)
{
    std::future<R> result = std::async(std::launch::async, work);
    QElapsedTimer clock;
    clock.start();
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return result.get();
}

// Processes events until `done` holds or `limitMs` passed.
inline bool WaitUntil(const std::function<bool()> &done, int limitMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Connects to address:port, sends `bytes` and collects what the server sends
// back until `replyLines` lines came, the server closed the connection or
// `limitMs` passed; then closes. On a thread of its own (blocking socket).
// "connect failed: ..." when no connection could be made.
inline QByteArray RawExchange(const QString &address, quint16 port, const QByteArray &bytes, int replyLines,
                              int limitMs = 20000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(address), port);
    if (!socket.waitForConnected(5000))
        return "connect failed: " + socket.errorString().toUtf8();
    socket.write(bytes);
    QByteArray replies;
    QElapsedTimer clock;
    clock.start();
    while (replies.count('\n') < replyLines && clock.elapsed() < limitMs) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(50);
        if (socket.bytesAvailable() <= 0 && !socket.waitForReadyRead(50)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        replies += socket.readAll();
    }
    replies += socket.readAll();
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
    return replies;
}

inline QByteArray WireLine(const QByteArray &text)
{
    return text + "\r\n";
}
inline QByteArray WireU32(quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}
inline QByteArray WireBlock(const QByteArray &bytes)
{
    return WireU32(quint32(bytes.size())) + bytes;
}

// The sticker text of a plain note with these values.
inline QByteArray NoteText(const QByteArray &note, int visibleStatus, const QByteArray &id,
                           const QByteArray &extra = QByteArray())
{
    return "FromUser=ann\r\nFromPC=desk\r\nNote=" + note + "\r\nFormStatus=1\r\nPosStatus=1\r\nVisibleStatus="
           + QByteArray::number(visibleStatus) + "\r\nLeft=30\r\nTop=40\r\nCreated=x\r\nColorIndex=35\r\n"
           + "AlphaBlend=0\r\n" + extra + "ID=" + id + "\r\n";
}

// The bytes of a whole conversation without attachments.
inline QByteArray NoteConversation(const QByteArray &id, const QByteArray &text, bool attachments = true)
{
    return WireLine(pv::net::IdentificationLine(QStringLiteral("desk"), QStringLiteral("ann")))
           + WireLine("SHOWSTICKER!") + WireLine(id) + WireBlock(pv::PackBytes(text))
           + (attachments ? WireLine("ATTACHMENTS!") + WireLine("NOFILES!") : QByteArray());
}

inline QByteArray Replies(int ok)
{
    QByteArray out;
    for (int i = 0; i < ok; ++i)
        out += "OK!\r\n";
    return out;
}

} // namespace pv::test
