#include "net/Sending.h"

#include "core/Attachments.h"
#include "core/IniFile.h"
#include "platform/SystemInfo.h"
#include "sticker/StickForm.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace pv::net {

// ---- What is sent ----------------------------------------------------------------

// ---- Recipient history -------------------------------------------------------------

QStringList ReadRecipients(const IniFile &ini)
{
    QStringList history;
    for (const auto &[key, value] : ini.ReadSectionValues(RecipientsSection))
        history.append(value);
    return history;
}

void WriteRecipients(IniFile &ini, const QStringList &history)
{
    ini.EraseSection(RecipientsSection);
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (!history[i].isEmpty())
            ini.WriteString(RecipientsSection, QStringLiteral("R%1").arg(i), history[i]);
    }
}

QStringList WithRecipient(QStringList history, const QString &host)
{
    for (qsizetype at = 0; at < history.size(); ++at) {
        if (history[at].compare(host, Qt::CaseInsensitive) == 0) {
            history.move(at, 0);
            return history;
        }
    }
    while (history.size() >= MaxRecipients)
        history.removeLast();
    history.prepend(host);
    return history;
}

// ---- The conversation --------------------------------------------------------------

namespace {

// Longest single blocking wait: how soon a cancellation is seen.
constexpr int SliceMs = 100;

QString Seconds(int ms)
{
    if (ms == 1000)
        return QStringLiteral("1 second");
    if (ms % 1000 == 0)
        return QStringLiteral("%1 seconds").arg(ms / 1000);
    return QStringLiteral("%1 seconds").arg(ms / 1000.0, 0, 'f', 1);
}

bool Cancelled(const std::atomic_bool *cancel)
{
    return cancel && cancel->load();
}

// The sender's channel: the waits are cut into short slices, so a
// cancellation ends them, and each one is bounded by its own time-out.
class SenderChannel : public Channel
{
public:
    SenderChannel(QTcpSocket &socket, const QString &host, const Timeouts &limits, const std::atomic_bool *cancel)
        : m_socket(socket), m_host(host), m_limits(limits), m_cancel(cancel)
    {
    }

    qint64 Read(char *data, qint64 maxSize) override
    {
        QElapsedTimer clock;
        clock.start();
        while (m_socket.bytesAvailable() <= 0) {
            if (Cancelled(m_cancel))
                return fail(CancelledText);
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return fail(m_socket.errorString());
            const qint64 left = m_limits.ReadMs - clock.elapsed();
            if (left <= 0)
                return fail(ReplyTimeoutText(m_host, m_limits.ReadMs));
            if (!m_socket.waitForReadyRead(int(std::min<qint64>(left, SliceMs)))
                && m_socket.error() != QAbstractSocket::SocketTimeoutError && m_socket.bytesAvailable() <= 0)
                return fail(m_socket.errorString());
        }
        const qint64 got = m_socket.read(data, maxSize);
        return got > 0 ? got : fail(m_socket.errorString());
    }

    bool Write(const char *data, qint64 size) override
    {
        if (Cancelled(m_cancel))
            return fail(CancelledText) >= 0;
        if (m_socket.state() != QAbstractSocket::ConnectedState || m_socket.write(data, size) != size)
            return fail(m_socket.errorString()) >= 0;
        QElapsedTimer clock;
        clock.start();
        while (m_socket.bytesToWrite() > 0) {
            if (Cancelled(m_cancel))
                return fail(CancelledText) >= 0;
            const qint64 left = m_limits.WriteMs - clock.elapsed();
            if (left <= 0)
                return fail(WriteTimeoutText(m_host, m_limits.WriteMs)) >= 0;
            if (!m_socket.waitForBytesWritten(int(std::min<qint64>(left, SliceMs)))
                && m_socket.error() != QAbstractSocket::SocketTimeoutError)
                return fail(m_socket.errorString()) >= 0;
        }
        return true;
    }

    QString ErrorString() const override { return m_error.isEmpty() ? m_socket.errorString() : m_error; }
    QString LocalAddress() const override { return DottedAddress(m_socket.localAddress()); }

private:
    qint64 fail(const QString &error)
    {
        m_error = error;
        return -1;
    }

    QTcpSocket &m_socket;
    QString m_host;
    Timeouts m_limits;
    const std::atomic_bool *m_cancel;
    QString m_error;
};

enum class Connection { Made, Failed, TimedOut, Cancelled };

// Waits for the connection the socket is making. Driven by a local event
// loop rather than waitForConnected, whose wait cannot be cut short: a
// cancellation ends it within a slice.
Connection WaitForConnection(QTcpSocket &socket, int limitMs, const std::atomic_bool *cancel)
{
    const auto settled = [&socket] {
        return socket.state() == QAbstractSocket::ConnectedState
               || socket.state() == QAbstractSocket::UnconnectedState;
    };
    bool timedOut = false;
    if (!settled()) {
        QEventLoop loop;
        QObject::connect(&socket, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.setTimerType(Qt::PreciseTimer);
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        QTimer slice;
        QObject::connect(&slice, &QTimer::timeout, &loop, [&] {
            if (Cancelled(cancel))
                loop.quit();
        });
        deadline.start(limitMs);
        slice.start(SliceMs);
        if (!Cancelled(cancel) && !settled())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (socket.state() == QAbstractSocket::ConnectedState)
        return Cancelled(cancel) ? Connection::Cancelled : Connection::Made;
    if (Cancelled(cancel))
        return Connection::Cancelled;
    return timedOut && socket.state() != QAbstractSocket::UnconnectedState ? Connection::TimedOut
                                                                           : Connection::Failed;
}

} // namespace

QString ConnectTimeoutText(const QString &host, int ms)
{
    return QStringLiteral("No connection to %1: it did not answer within %2.").arg(host, Seconds(ms));
}

QString ReplyTimeoutText(const QString &host, int ms)
{
    return QStringLiteral("%1 stopped answering: no reply within %2.").arg(host, Seconds(ms));
}

QString WriteTimeoutText(const QString &host, int ms)
{
    return QStringLiteral("%1 stopped taking data: nothing went through within %2.").arg(host, Seconds(ms));
}

QString BindFailedText(const QString &address, const QString &reason)
{
    return QStringLiteral("Cannot send from the address %1 (ListenAddress): %2").arg(address, reason);
}

SendResult SendOverSocket(const QString &host, const SendOptions &options, const OutgoingSticker &sticker,
                          TDateTime moment, const std::atomic_bool *cancel, const SendObserver &observer)
{
    // A thread Qt did not start gets its event dispatcher with its first
    // event loop; the socket's notifiers need it before the socket is made,
    // or the wait for the connection never hears that it was made.
    { QEventLoop giveThisThreadADispatcher; }
    QTcpSocket socket;
    // A recipient that streams while this side writes cannot fill memory.
    socket.setReadBufferSize(ReadAheadBytes);
    // The ID line carries this end's IPv4 address: a host name is reached
    // over IPv4 ("localhost" is 127.0.0.1, not ::1).
    QAbstractSocket::NetworkLayerProtocol protocol = QAbstractSocket::IPv4Protocol;
    if (!options.BindAddress.isEmpty()) {
        // The peer then sees the same address as the one this program
        // listens on: in the ID line, as RemoteIP and in its address book.
        QHostAddress local;
        if (!local.setAddress(options.BindAddress))
            return SendResult{false, BindFailedText(options.BindAddress, QStringLiteral("not an IP address"))};
        if (!socket.bind(local, 0))
            return SendResult{false, BindFailedText(options.BindAddress, socket.errorString())};
        if (local.protocol() != QAbstractSocket::IPv4Protocol)
            protocol = QAbstractSocket::AnyIPProtocol;
    }
    socket.connectToHost(host, options.Port, QIODevice::ReadWrite, protocol);
    const Connection connection = WaitForConnection(socket, options.Limits.ConnectMs, cancel);
    if (connection != Connection::Made) {
        SendResult failed{false, connection == Connection::Cancelled ? CancelledText
                                 : connection == Connection::TimedOut ? ConnectTimeoutText(host, options.Limits.ConnectMs)
                                                                      : socket.errorString()};
        failed.NotReached = connection != Connection::Cancelled;
        socket.abort();
        return failed;
    }
    SenderChannel channel(socket, host, options.Limits, cancel);
    const SendResult result = RunSender(channel, sticker, moment, observer);
    if (socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() == 0) {
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(SliceMs);
    }
    socket.abort();
    return result;
}

SendResult RunBesideEventLoop(const std::function<SendResult(const std::atomic_bool &cancel)> &work,
                              std::atomic_bool *cancel)
{
    std::atomic_bool ownFlag{false};
    std::atomic_bool *flag = cancel ? cancel : &ownFlag;
    SendResult result;
    // The worker is always joined before this returns, so it may use the
    // flag and the result in place.
    std::unique_ptr<QThread> thread(QThread::create([&result, flag, &work] { result = work(*flag); }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    // Ends when the worker is done, or early when the program quits.
    loop.exec();
    if (!thread->isFinished()) {
        *flag = true;
        thread->wait();
    }
    return result;
}

} // namespace pv::net

pv::net::SendResult TransferSticker(TfrmStick *sticker, const QString &host, bool hidden,
                                    const pv::net::SendOptions &options, const pv::net::SendWatch &watch)
{
    using namespace pv::net;
    if (!sticker)
        return SendResult{false, QString()};
    const OutgoingSticker outgoing = OutgoingStickerOf(*sticker, GetLocalUserName(), GetLocalComputerName(), hidden);
    const TDateTime moment = Now();
    // Progress goes to this thread through `relay`; what is still queued when
    // the transfer ends is dropped with it.
    QObject relay;
    SendObserver observer;
    if (watch.Progress) {
        observer = [&relay, report = watch.Progress, clock = QElapsedTimer(), file = -1](const SendProgress &p) mutable {
            // A new file at once, the bytes of one file a few times a second.
            if (p.File == file && clock.isValid() && clock.elapsed() < 100 && p.Sent < p.Total)
                return;
            file = p.File;
            clock.start();
            QMetaObject::invokeMethod(&relay, [report, p] { report(p); }, Qt::QueuedConnection);
        };
    }
    return RunBesideEventLoop(
        [host, options, outgoing, moment, &observer](const std::atomic_bool &cancel) {
            return SendOverSocket(host, options, outgoing, moment, &cancel, observer);
        },
        watch.Cancel);
}
