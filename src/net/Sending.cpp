/*
 * Sends one note to a host over TCP and keeps the list of recent recipients. TransferSticker
 * copies what it needs from the window on the calling thread, then RunBesideEventLoop runs
 * SendOverSocket on a worker while the caller's events go on. SendOverSocket first offers
 * encryption on one socket, checks the peer's key, and turns to SendPlain on a new socket only
 * where the pins and the setting allow it. Both routes connect, wrap the socket in a
 * SenderChannel, run the sender's protocol and close. The threads share one atomic cancel flag,
 * which the worker polls in each wait; progress and pairing codes come back as queued calls.
 */
#include "net/Sending.h"

#include "core/Attachments.h"
#include "core/IniFile.h"
#include "platform/SystemInfo.h"
#include "sticker/StickForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace pv::net {

// ---- What is sent ----------------------------------------------------------------

// ---- Recipient history -------------------------------------------------------------

QStringList ReadRecipients(const IniFile &ini)
{
    // Position is the only order the list has: WithRecipient puts the latest host first, so index
    // 0 is the most recent one.
    QStringList history;
    for (const auto &[key, value] : ini.ReadSectionValues(RecipientsSection))
        history.append(value);
    return history;
}

void WriteRecipients(IniFile &ini, const QStringList &history)
{
    // The old keys go first: a shorter list written over a longer one would otherwise leave the
    // tail of the old list behind.
    ini.EraseSection(RecipientsSection);
    for (qsizetype i = 0; i < history.size(); ++i) {
        // An empty entry leaves a gap in the numbering: "a", "", "b" is written as R0 and R2.
        // ReadRecipients ignores key names, so the gap does no harm and the next write closes it.
        if (!history[i].isEmpty())
            ini.WriteString(RecipientsSection, QStringLiteral("R%1").arg(i), history[i]);
    }
}

QStringList WithRecipient(QStringList history, const QString &host)
{
    // A match keeps the spelling already stored, not the one in `host`: A, B, C with "b" gives B,
    // A, C. This path does not shorten the list.
    for (qsizetype at = 0; at < history.size(); ++at) {
        if (history[at].compare(host, Qt::CaseInsensitive) == 0) {
            history.move(at, 0);
            return history;
        }
    }
    // Makes room before the insertion, hence >= and not >. With 21 entries one is dropped and the
    // new host makes 21 again; a hand-edited list of 25 loses five first.
    while (history.size() >= MaxRecipients)
        history.removeLast();
    history.prepend(host);
    return history;
}

// ---- The conversation --------------------------------------------------------------

namespace {

// Longest single blocking wait: how soon a cancellation is seen.
constexpr int SliceMs = 100;

// Words a limit for the messages: 1000 gives "1 second", 30000 gives "30 seconds" and 1500 gives
// "1.5 seconds". The whole-second test comes before the fraction so that round limits show no
// ".0".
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
    // A null flag means the caller cannot cancel, so the waits then end only by result, error or
    // time-out.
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

    // Blocks until at least one byte is there, then returns what is buffered up to maxSize, which
    // may be less than asked for. Bytes already buffered are handed out without looking at the
    // flag or the connection, so the last data of a peer that has closed is still delivered.
    qint64 Read(char *data, qint64 maxSize) override
    {
        QElapsedTimer clock;
        clock.start();
        while (m_socket.bytesAvailable() <= 0) {
            if (Cancelled(m_cancel))
                return fail(CancelledText);
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return fail(m_socket.errorString());
            // The limit starts anew with each call. The last slice is cut to what remains: with a
            // limit of 30000 and 29950 ms gone, the wait is 50 ms, not 100.
            const qint64 left = m_limits.ReadMs - clock.elapsed();
            if (left <= 0)
                return fail(ReplyTimeoutText(m_host, m_limits.ReadMs));
            // A slice that ran out also returns false, with SocketTimeoutError, and must only lead
            // to another round. Any other error ends the read unless bytes came in with it, as
            // when the peer sends and closes at once.
            if (!m_socket.waitForReadyRead(int(std::min<qint64>(left, SliceMs)))
                && m_socket.error() != QAbstractSocket::SocketTimeoutError && m_socket.bytesAvailable() <= 0)
                return fail(m_socket.errorString());
        }
        const qint64 got = m_socket.read(data, maxSize);
        return got > 0 ? got : fail(m_socket.errorString());
    }

    bool Write(const char *data, qint64 size) override
    {
        // fail() returns -1, so "fail(...) >= 0" is false: it stores the message and gives this
        // method's bool result in one expression.
        if (Cancelled(m_cancel))
            return fail(CancelledText) >= 0;
        if (m_socket.state() != QAbstractSocket::ConnectedState || m_socket.write(data, size) != size)
            return fail(m_socket.errorString()) >= 0;
        // QTcpSocket::write only puts the data in Qt's buffer; the loop below pushes it out. One
        // clock covers the whole block, so progress within it does not extend WriteMs. True means
        // the buffer was emptied to the system, not that the peer has read it.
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

    // The channel's own message goes first because a cancellation or a time-out here sets no
    // matching error on the socket.
    QString ErrorString() const override { return m_error.isEmpty() ? m_socket.errorString() : m_error; }
    QString LocalAddress() const override { return DottedAddress(m_socket.localAddress()); }
    // How long each reply may take from now on.
    void SetReplyLimit(int ms) { m_limits.ReadMs = ms; }

private:
    qint64 fail(const QString &error)
    {
        m_error = error;
        return -1;
    }

    QTcpSocket &m_socket;
    QString m_host;
    // A copy of the caller's limits, so SetReplyLimit changes this channel alone.
    Timeouts m_limits;
    // Not owned and may be null; it has to outlive the channel.
    const std::atomic_bool *m_cancel;
    QString m_error;
};

// The outcomes differ in where the message comes from: after Failed the socket's own error text is
// used, while TimedOut and Cancelled need texts from here.
enum class Connection { Made, Failed, TimedOut, Cancelled };

// Waits for the connection the socket is making. Driven by a local event
// loop rather than waitForConnected, whose wait cannot be cut short: a
// cancellation ends it within a slice.
Connection WaitForConnection(QTcpSocket &socket, int limitMs, const std::atomic_bool *cancel)
{
    // Connected and unconnected are the two end states; looking up the host and connecting lie
    // between them.
    const auto settled = [&socket] {
        return socket.state() == QAbstractSocket::ConnectedState
               || socket.state() == QAbstractSocket::UnconnectedState;
    };
    bool timedOut = false;
    // connectToHost may already have succeeded or failed. Its signal would then be gone before the
    // connections below exist, and the loop would sit until the deadline.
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
        // This timer repeats: it wakes the loop every SliceMs just to look at the flag, since
        // setting an atomic wakes no event loop.
        QObject::connect(&slice, &QTimer::timeout, &loop, [&] {
            if (Cancelled(cancel))
                loop.quit();
        });
        deadline.start(limitMs);
        slice.start(SliceMs);
        if (!Cancelled(cancel) && !settled())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The socket's state decides, not what ended the loop. A cancellation that arrives together
    // with the connection still wins, so no conversation is started.
    if (socket.state() == QAbstractSocket::ConnectedState)
        return Cancelled(cancel) ? Connection::Cancelled : Connection::Made;
    if (Cancelled(cancel))
        return Connection::Cancelled;
    // If the attempt failed just as the deadline fired, the socket is unconnected and has a reason
    // of its own, which tells the user more than the time-out text.
    return timedOut && socket.state() != QAbstractSocket::UnconnectedState ? Connection::TimedOut
                                                                           : Connection::Failed;
}

} // namespace

QString ConnectTimeoutText(const QString &host, int ms)
{
    // Both values go in with one arg() call, so a "%2" inside the host name is not taken for a
    // place marker. The texts below with several values do the same.
    return QCoreApplication::translate("pv::net", "No connection to %1: it did not answer within %2.").arg(host, Seconds(ms));
}

QString ReplyTimeoutText(const QString &host, int ms)
{
    return QCoreApplication::translate("pv::net", "%1 stopped answering: no reply within %2.").arg(host, Seconds(ms));
}

QString WriteTimeoutText(const QString &host, int ms)
{
    return QCoreApplication::translate("pv::net", "%1 stopped taking data: nothing went through within %2.").arg(host, Seconds(ms));
}

QString BindFailedText(const QString &address, const QString &reason)
{
    return QCoreApplication::translate("pv::net", "Cannot send from the address %1 (ListenAddress): %2").arg(address, reason);
}

QString ChangedKeyText(const QString &host, const QString &pinned, const QString &presented)
{
    return QStringLiteral("%1 presented another key than the one pinned for it. The note was not sent.\n"
                          "Pinned key: %2\nPresented key: %3\n"
                          "If that computer really has a new key, open the address book, choose \"Forget key\" "
                          "for %1 and send again.")
        .arg(host, GroupedFingerprint(pinned), GroupedFingerprint(presented));
}

QString OwnKeyText(const QString &host)
{
    return QStringLiteral("%1 presented this computer's own key: another computer uses this computer's identity "
                          "(a copied home folder?). The note was not sent.")
        .arg(host);
}

QString PinnedHostPlainText(const QString &host)
{
    return QStringLiteral("%1 answered like an older version without encryption, but its key is pinned. "
                          "The note was not sent unencrypted.")
        .arg(host);
}

QString UnencryptedOffText(const QString &host)
{
    return QStringLiteral("%1 answered like an older version without encryption, and exchange with older versions "
                          "unencrypted is off. The note was not sent.")
        .arg(host);
}

QString NoIdentityText(const QString &host, const QString &why)
{
    // `why` is appended after arg() has run, so a percent sign in it stays as it is. When it is
    // empty the line break is left out too.
    return QCoreApplication::translate("pv::net", "The note cannot be sent to %1 encrypted: this computer has no usable key.")
               .arg(host)
           + (why.isEmpty() ? QString() : QStringLiteral("\n") + why);
}

namespace {

// Connects the socket (binding it first when asked); a failure's result, or
// nothing once connected.
std::optional<SendResult> Connect(QTcpSocket &socket, const QString &host, const SendOptions &options,
                                  const std::atomic_bool *cancel)
{
    // A recipient that streams while this side writes cannot fill memory.
    socket.setReadBufferSize(ReadAheadBytes);
    // The ID line carries this end's IPv4 address: a host name is reached
    // over IPv4 ("localhost" is 127.0.0.1, not ::1).
    QAbstractSocket::NetworkLayerProtocol protocol = QAbstractSocket::IPv4Protocol;
    if (!options.BindAddress.isEmpty()) {
        // The peer then sees the same address as the one this program
        // listens on: in the ID line, as RemoteIP and in its address book.
        QHostAddress local;
        // Takes a literal address only; a host name here ends the send before anything is
        // connected.
        if (!local.setAddress(options.BindAddress))
            return SendResult{false, BindFailedText(options.BindAddress, QCoreApplication::translate("pv::net", "not an IP address"))};
        // Port 0 lets the system pick a free local port; only the address is fixed.
        if (!socket.bind(local, 0))
            return SendResult{false, BindFailedText(options.BindAddress, socket.errorString())};
        // A socket bound to an IPv6 address cannot connect over IPv4, so the restriction to IPv4
        // is lifted for it.
        if (local.protocol() != QAbstractSocket::IPv4Protocol)
            protocol = QAbstractSocket::AnyIPProtocol;
    }
    socket.connectToHost(host, options.Port, QIODevice::ReadWrite, protocol);
    const Connection connection = WaitForConnection(socket, options.Limits.ConnectMs, cancel);
    // The text is taken while the socket still holds its error, and abort() comes after.
    // NotReached sets a host that could not be connected to apart from a user's cancellation.
    if (connection != Connection::Made) {
        SendResult failed{false, connection == Connection::Cancelled ? CancelledText
                                 : connection == Connection::TimedOut ? ConnectTimeoutText(host, options.Limits.ConnectMs)
                                                                      : socket.errorString()};
        failed.NotReached = connection != Connection::Cancelled;
        socket.abort();
        return failed;
    }
    return std::nullopt;
}

void Close(QTcpSocket &socket)
{
    // Closes in an orderly way only when nothing is left to write. After a failed write, bytes may
    // still be queued for a peer that takes none, so abort() drops them. The wait for the peer's
    // side of the closing is held to one slice.
    if (socket.state() == QAbstractSocket::ConnectedState && socket.bytesToWrite() == 0) {
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(SliceMs);
    }
    socket.abort();
}

// Sends the note unencrypted and checks no key, so a caller must have consulted
// PlainFallbackAllowed first. The connection is closed after success and failure alike.
SendResult SendPlain(const QString &host, const SendOptions &options, const OutgoingSticker &sticker,
                     TDateTime moment, const std::atomic_bool *cancel, const SendObserver &observer)
{
    QTcpSocket socket;
    if (std::optional<SendResult> failed = Connect(socket, host, options, cancel))
        return *failed;
    SenderChannel channel(socket, host, options.Limits, cancel);
    const SendResult result = RunSender(channel, sticker, moment, observer);
    Close(socket);
    return result;
}

// The answer to "STARTTLS!", read a byte at a time so that nothing sent
// after it is taken for plain text: whatever follows belongs to TLS.
bool ReadUpgradeReply(Channel &channel, QByteArray &reply)
{
    reply.clear();
    char c = 0;
    // Stops at a line end or after 65 characters. An overlong reply also returns true: it cannot
    // equal the expected answer, so the caller treats it like any other unknown reply. False means
    // that a read failed.
    while (reply.size() <= 64) {
        if (channel.Read(&c, 1) != 1)
            return false;
        if (c == '\n') {
            // Drops the carriage return so that both line endings compare alike: "OK!" followed by
            // \r\n or by \n leaves "OK!".
            if (reply.endsWith('\r'))
                reply.chop(1);
            return true;
        }
        reply.append(c);
    }
    return true;
}

enum class Upgrade { Encrypted, OlderPeer, Failed };

} // namespace

SendResult SendOverSocket(const QString &host, const SendOptions &options, const OutgoingSticker &sticker,
                          TDateTime moment, const std::atomic_bool *cancel, const SendObserver &observer)
{
    // A thread Qt did not start gets its event dispatcher with its first
    // event loop; the socket's notifiers need it before the socket is made,
    // or the wait for the connection never hears that it was made.
    { QEventLoop giveThisThreadADispatcher; }
    const SecureSending &secure = options.Secure;
    // Settled once, before any connection: the same answer governs a missing identity here and an
    // older receiver further down.
    const bool plainAllowed = PlainFallbackAllowed(secure.Pins, secure.ExchangeUnencrypted, host);
    if (!secure.Identity) {
        if (!plainAllowed)
            return SendResult{false, NoIdentityText(host, secure.IdentityError)};
        return SendPlain(host, options, sticker, moment, cancel, observer);
    }

    {
        QSslSocket socket;
        if (std::optional<SendResult> failed = Connect(socket, host, options, cancel))
            return *failed;
        SenderChannel channel(socket, host, options.Limits, cancel);
        QByteArray reply;
        const bool answered = WriteLine(channel, CommandStartTls) && ReadUpgradeReply(channel, reply);
        // A failed exchange has two meanings. With the socket still connected, the peer was merely
        // silent, and sending in plain text on that ground would be wrong. With the socket closed,
        // the peer hung up on an unknown command, which counts as an older version and goes on
        // below.
        if (!answered && (Cancelled(cancel) || socket.state() == QAbstractSocket::ConnectedState)) {
            // Cancelled, or no answer in time: not an older version.
            const SendResult failed{false, channel.ErrorString()};
            socket.abort();
            return failed;
        }
        if (answered && reply == ReplyOK) {
            // In TLS the client speaks first, so bytes waiting at this point were sent in the
            // clear. They must not be mixed into the encrypted conversation.
            if (socket.bytesAvailable() > 0) {
                socket.abort();
                return SendResult{false, QCoreApplication::translate("pv::net", "%1 sent more than its answer before encryption began.")
                                             .arg(host)};
            }
            // The configuration has to be in place before the handshake starts.
            // startClientEncryption only begins it; the loop below drives it, with ReadMs as the
            // bound for the whole handshake.
            socket.setSslConfiguration(TlsConfigurationFor(*secure.Identity));
            socket.startClientEncryption();
            QElapsedTimer clock;
            clock.start();
            while (!socket.isEncrypted()) {
                QString why;
                if (Cancelled(cancel))
                    why = CancelledText;
                else if (clock.elapsed() >= options.Limits.ReadMs)
                    why = ReplyTimeoutText(host, options.Limits.ReadMs);
                else if (socket.state() != QAbstractSocket::ConnectedState)
                    why = QCoreApplication::translate("pv::net", "No encrypted connection to %1: %2").arg(host, socket.errorString());
                if (!why.isEmpty()) {
                    socket.abort();
                    return SendResult{false, why};
                }
                // A slice that ran out goes round again. A lost connection does too, and the state
                // check at the top of the loop then words it; other errors end here. The text is
                // copied before abort().
                if (!socket.waitForEncrypted(SliceMs) && socket.error() != QAbstractSocket::SocketTimeoutError
                    && socket.state() == QAbstractSocket::ConnectedState && !socket.isEncrypted()) {
                    const QString error = socket.errorString();
                    socket.abort();
                    return SendResult{false, QCoreApplication::translate("pv::net", "No encrypted connection to %1: %2").arg(host, error)};
                }
            }
            const QByteArray spki = SpkiOfCertificate(socket.peerCertificate());
            const QString fingerprint = KeyFingerprint(spki);
            // A certificate that yields no key counts as a changed key, so it is refused and not
            // taken for a first contact. Nothing of the note has been sent yet: up to here the
            // peer has seen only the request for encryption and the handshake.
            KeyVerdict verdict = spki.isEmpty() ? KeyVerdict{KeyTrust::Changed, QString()}
                                                : SenderKeyVerdict(secure.Pins, secure.Identity->Fingerprint, host,
                                                                   fingerprint);
            // A note to this very computer (both ends one address) meets its own key.
            if (verdict.Trust == KeyTrust::OwnKey
                && DottedAddress(socket.localAddress()) == DottedAddress(socket.peerAddress()))
                verdict = KeyVerdict{KeyTrust::Trusted, QString()};
            if (verdict.Trust == KeyTrust::OwnKey || verdict.Trust == KeyTrust::Changed) {
                socket.abort();
                return SendResult{false, verdict.Trust == KeyTrust::OwnKey
                                             ? OwnKeyText(host)
                                             : ChangedKeyText(host, verdict.PinnedFingerprint, fingerprint)};
            }
            const bool firstContact = verdict.Trust == KeyTrust::New;
            // A host without a pin goes ahead, but its reply limit is raised to the larger value:
            // 30000 becomes 75000, while 90000 would stay. The raised limit holds for the rest of
            // this conversation.
            if (firstContact) {
                if (secure.FirstContact)
                    secure.FirstContact(GroupedCode(PairingCode(secure.Identity->Spki, spki)));
                // The other side may be asking its user.
                channel.SetReplyLimit(std::max(options.Limits.ReadMs, FirstContactReplyMs));
            }
            // The channel made before the handshake is used again: it refers to the same socket,
            // whose reads and writes are now encrypted. The key details are filled in even when
            // the send fails, so a caller must look at Success before relying on them.
            SendResult result = RunSender(channel, sticker, moment, observer);
            result.Encrypted = true;
            result.PeerFingerprint = fingerprint;
            result.FirstContact = firstContact;
            Close(socket);
            return result;
        }
        // An older version: "ERROR!" (or another answer), or it closed.
        socket.abort();
        // Both refusals come from the same test; HostIsPinned only picks the text that gives the
        // reason.
        if (!plainAllowed)
            return SendResult{false, HostIsPinned(secure.Pins, host) ? PinnedHostPlainText(host)
                                                                     : UnencryptedOffText(host)};
    }
    // The first socket is gone with its block. The plain protocol needs a new connection because
    // the old one has already carried the request for encryption.
    return SendPlain(host, options, sticker, moment, cancel, observer);
}

SendResult RunBesideEventLoop(const std::function<SendResult(const std::atomic_bool &cancel)> &work,
                              std::atomic_bool *cancel)
{
    // Stands in when the caller gave no flag, so the worker always has one to watch and an early
    // end can still reach it.
    std::atomic_bool ownFlag{false};
    std::atomic_bool *flag = cancel ? cancel : &ownFlag;
    SendResult result;
    // The worker is always joined before this returns, so it may use the
    // flag and the result in place.
    std::unique_ptr<QThread> thread(QThread::create([&result, flag, &work] { result = work(*flag); }));
    QEventLoop loop;
    // The worker's signal is queued to this thread. If the worker finishes before loop.exec() is
    // reached, the quit waits in the event queue and ends the loop as soon as it runs.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    // Ends when the worker is done, or early when the program quits.
    loop.exec();
    // The loop was ended from outside. The flag asks the worker to stop, and wait() keeps `result`
    // and `work` alive until it has. A caller's own flag reads true afterwards.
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
    // Without a sticker the result is a failure with an empty text.
    if (!sticker)
        return SendResult{false, QString()};
    const OutgoingSticker outgoing = OutgoingStickerOf(*sticker, GetLocalUserName(), GetLocalComputerName(), hidden);
    // Taken once, so a plain attempt after a failed offer of encryption carries the same time as
    // the first.
    const TDateTime moment = Now();
    // Progress goes to this thread through `relay`; what is still queued when
    // the transfer ends is dropped with it.
    QObject relay;
    SendObserver observer;
    if (watch.Progress) {
        // Runs on the worker and keeps its state in the lambda. Reports for one file at 0, 40, 80
        // and 120 ms pass on the first and the last; the one with Sent equal to Total passes at
        // any time, so the display reaches the end.
        observer = [&relay, report = watch.Progress, clock = QElapsedTimer(), file = -1](const SendProgress &p) mutable {
            // A new file at once, the bytes of one file a few times a second.
            if (p.File == file && clock.isValid() && clock.elapsed() < 100 && p.Sent < p.Total)
                return;
            file = p.File;
            clock.start();
            QMetaObject::invokeMethod(&relay, [report, p] { report(p); }, Qt::QueuedConnection);
        };
    }
    // Works on a copy because FirstContact is replaced below. Without watch.Pairing a callback set
    // by the caller stays, and is then called on the worker.
    SendOptions sending = options;
    if (watch.Pairing) {
        sending.Secure.FirstContact = [&relay, show = watch.Pairing](const QString &code) {
            QMetaObject::invokeMethod(&relay, [show, code] { show(code); }, Qt::QueuedConnection);
        };
    }
    // The values are captured by copy. `observer` goes by reference, which holds because
    // RunBesideEventLoop does not return while the work is still running.
    const SendResult result = RunBesideEventLoop(
        [host, sending, outgoing, moment, &observer](const std::atomic_bool &cancel) {
            return SendOverSocket(host, sending, outgoing, moment, &cancel, observer);
        },
        watch.Cancel);
    // The receiver took the note from this key: it is the host's from now on.
    if (result.Success && result.FirstContact && options.Secure.Pin)
        options.Secure.Pin(host, result.PeerFingerprint);
    return result;
}
