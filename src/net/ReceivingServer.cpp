/*
 * Accepts connections on the server object's thread and serves each on a thread of its own. A
 * descriptor passes from Listener to accept(), which refuses it, queues it or hands it to start();
 * serve() then settles encryption and runs the receiver with hooks. Connections, claimed IDs and
 * arrival counts belong to the object's thread, so the hooks reach them through queued calls:
 * callHere() waits for a result, askKey() for an answer that may come later. Stop() blocks that
 * same thread, which is why both waits watch m_stopping.
 */
#include "net/ReceivingServer.h"

#include "core/Logging.h"

#include "core/StickerLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pv::net {

class ReceivingServer::Listener : public QTcpServer
{
public:
    explicit Listener(ReceivingServer *server)
        : QTcpServer(server), m_server(server)
    {
    }

protected:
    // Taking the raw descriptor here keeps QTcpServer from making a socket on this thread. Whoever
    // receives the descriptor must also close it.
    void incomingConnection(qintptr descriptor) override { m_server->accept(descriptor); }

private:
    ReceivingServer *m_server;
};

// What one thread needs, copied in start(), so that later changes to the server's settings reach
// only later connections. The list and the thread's function share ownership.
struct ReceivingServer::Connection
{
    quint64 number = 0;
    qintptr descriptor = -1;
    QString address; // the peer's, dotted
    Timeouts timeouts;
    QString folder;
    std::shared_ptr<const ComputerIdentity> identity;
    int keyAnswerWaitMs = 0;
    QThread *thread = nullptr;
    // Guards `open`: Stop() shuts the descriptor down only while the
    // connection's socket still owns it.
    std::mutex mutex;
    // Once false, the descriptor is closed or about to be, and the system may give its number to
    // another file. It must not be used after that.
    bool open = true;
};

ReceivingServer::ReceivingServer(ServerHost host, QObject *parent)
    : QObject(parent), m_host(std::move(host))
{
    // connectionEnded is emitted from connection threads; a queued delivery needs this type
    // registered.
    qRegisterMetaType<pv::net::ReceiverStats>();
    m_clock.start();
    m_now = [this] { return m_clock.elapsed(); };
}

ReceivingServer::~ReceivingServer()
{
    Stop();
}

// Ends all running and waiting conversations before listening again. A null address means all
// interfaces, and with port 0 the system picks one, which Port() then reports.
bool ReceivingServer::Start(const QHostAddress &address, quint16 port, const QString &folder)
{
    if (!Stop())
        return false;
    if (!m_listener) {
        m_listener = new Listener(this);
        m_listener->setListenBacklogSize(ListenBacklog);
    }
    m_folder = folder;
    return m_listener->listen(address.isNull() ? QHostAddress(QHostAddress::Any) : address, port);
}

// The order matters: the listener closes first so that nothing new arrives, and waiting
// connections, which have no thread yet, are simply closed. m_stopping must be set before the
// threads are waited for, since this thread cannot run their queued calls meanwhile and both sides
// would wait for each other.
bool ReceivingServer::Stop()
{
    if (m_listener)
        m_listener->close();
    for (const Waiting &waiting : std::exchange(m_waiting, {}))
        ::close(int(waiting.descriptor));
    m_stopping = true;
    for (const std::shared_ptr<Connection> &connection : std::as_const(m_connections)) {
        const std::lock_guard lock(connection->mutex);
        if (connection->open)
            ::shutdown(int(connection->descriptor), SHUT_RDWR);
    }
    // Each thread now fails its read or write, or gives up waiting for this
    // thread, and ends.
    const QList<std::shared_ptr<Connection>> ending = std::exchange(m_connections, {});
    for (const std::shared_ptr<Connection> &connection : ending) {
        connection->thread->wait();
        delete connection->thread;
    }
    m_claimed.clear();
    m_stopping = false;
    return !IsListening();
}

bool ReceivingServer::IsListening() const
{
    // There is no listener before the first Start(); this and the three getters below then give
    // false, empty or zero.
    return m_listener && m_listener->isListening();
}

QString ReceivingServer::ErrorString() const
{
    return m_listener ? m_listener->errorString() : QString();
}

quint16 ReceivingServer::Port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

QHostAddress ReceivingServer::Address() const
{
    return m_listener ? m_listener->serverAddress() : QHostAddress();
}

// Uses no server state, because serve() calls it on a connection's thread when the host supplies
// no reader of its own. Empty when the file cannot be opened.
std::optional<ReceivedNote> ReadReceivedNote(const QString &pvnPath,
                                             const std::function<bool(const QString &)> &soundFileUsable,
                                             const QString &fallbackSound)
{
    QFile in(pvnPath);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The receiver wrote at most the text's bound and the two lines it adds.
    const QByteArray text = in.read(MaxStickerTextBytes + 4096);
    in.close();
    return ParseReceivedNote(text, soundFileUsable, fallbackSound);
}

namespace {

QString peerAddressOf(qintptr descriptor)
{
    // Large enough for an IPv4 or IPv6 address. If the peer has already gone the result is empty,
    // and such connections are counted together under the empty address.
    sockaddr_storage peer{};
    socklen_t size = sizeof(peer);
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return QString();
    return DottedAddress(QHostAddress(reinterpret_cast<const sockaddr *>(&peer)));
}

} // namespace

void ReceivingServer::accept(qintptr descriptor)
{
    const QString address = peerAddressOf(descriptor);
    // Running and waiting connections both count, so one address cannot fill the queue beyond its
    // own share.
    const auto fromThere =
        std::count_if(m_connections.cbegin(), m_connections.cend(),
                      [&](const std::shared_ptr<Connection> &c) { return c->address == address; })
        + std::count_if(m_waiting.cbegin(), m_waiting.cend(), [&](const Waiting &w) { return w.address == address; });
    // Places and queue have the same size. With m_maxConversations at 4, connections 1 to 4 are
    // served, 5 to 8 wait and the ninth is refused, provided no address exceeds its share.
    const bool full = m_connections.size() >= m_maxConversations;
    if (fromThere >= m_maxPerAddress || (full && m_waiting.size() >= m_maxConversations)) {
        qCInfo(lcNet) << "refused a connection from" << address
                      << (fromThere >= m_maxPerAddress ? "(too many from that address)" : "(too many waiting)");
        ::close(int(descriptor));
        emit connectionRefused();
        return;
    }
    // Served as soon as a connection ends, which every connection's deadline
    // brings within its time-out.
    if (full) {
        qCDebug(lcNet) << "connection from" << address << "waits for a free place";
        m_waiting.append(Waiting{descriptor, address});
        return;
    }
    qCDebug(lcNet) << "accepted a connection from" << address;
    start(descriptor, address);
}

void ReceivingServer::startWaiting()
{
    // One whose sender gave up meanwhile ends at its first read.
    while (!m_waiting.isEmpty() && m_connections.size() < m_maxConversations) {
        // Oldest first. Settings are copied only in start(), so a connection that waited gets
        // those in force now.
        const Waiting next = m_waiting.takeFirst();
        start(next.descriptor, next.address);
    }
}

void ReceivingServer::start(qintptr descriptor, const QString &address)
{
    static quint64 counter = 0;
    auto connection = std::make_shared<Connection>();
    connection->number = ++counter;
    connection->descriptor = descriptor;
    connection->address = address;
    connection->timeouts = m_timeouts;
    connection->folder = m_folder;
    connection->identity = m_identity;
    connection->keyAnswerWaitMs = m_keyAnswerWaitMs;
    connection->thread = QThread::create([this, connection] { serve(connection); });
    const quint64 number = connection->number;
    // Connected before the thread starts, so even a very short conversation is noticed. The
    // handler runs on this object's thread and looks the entry up by number; capturing the
    // connection itself would keep it alive. Removing the entry frees a place, which
    // startWaiting() fills.
    connect(connection->thread, &QThread::finished, this, [this, number] {
        for (qsizetype i = 0; i < m_connections.size(); ++i) {
            if (m_connections[i]->number == number) {
                const std::shared_ptr<Connection> done = m_connections.takeAt(i);
                done->thread->wait();
                delete done->thread;
                startWaiting();
                return;
            }
        }
    });
    m_connections.append(connection);
    connection->thread->start();
}

// A name is taken if another conversation has claimed it, the host knows it, or a folder, file or
// link of that name exists. The claim covers the time before anything is on disk, when two
// conversations could otherwise choose the same ID. Must run on this object's thread.
QString ReceivingServer::ClaimID(const QString &id)
{
    const QDir folder(m_folder);
    const QString chosen = pv::FirstFreeStickerID(id, [&](const QString &candidate) {
        return candidate == StagingFolderName || m_claimed.contains(candidate)
               || (m_host.StickerExists && m_host.StickerExists(candidate)) || QFileInfo::exists(folder.filePath(candidate))
               || QFileInfo::exists(folder.filePath(candidate + ReceivedFileExtension))
               || QFileInfo(folder.filePath(candidate)).isSymLink();
    });
    m_claimed.insert(chosen);
    return chosen;
}

void ReceivingServer::ReleaseID(const QString &id)
{
    m_claimed.remove(id);
}

// Counts admissions per address in a sliding window. With a limit of 3 and a window of 60000 ms,
// arrivals at 0, 10000 and 20000 pass and one at 30000 is refused; at 60000 the first has expired
// and another passes. Refused attempts are not recorded, so trying again does not lengthen the
// wait.
bool ReceivingServer::takeArrival(const QString &address)
{
    const qint64 now = m_now();
    // At most once per window, addresses with no recent arrival are dropped, so the table does not
    // keep every address ever seen.
    if (now - m_lastSweep >= m_arrivalWindowMs) {
        m_lastSweep = now;
        m_arrivals.removeIf([&](const QHash<QString, QList<qint64>>::iterator entry) {
            return entry->isEmpty() || now - entry->last() >= m_arrivalWindowMs;
        });
    }
    QList<qint64> &times = m_arrivals[address];
    while (!times.isEmpty() && now - times.first() >= m_arrivalWindowMs)
        times.removeFirst();
    if (times.size() >= m_maxArrivals)
        return false;
    times.append(now);
    return true;
}

// Takes back the newest entry, which may be another conversation's from the same address; only the
// count and rough age matter. Does nothing if the entries have already expired.
void ReceivingServer::returnArrival(const QString &address)
{
    const auto found = m_arrivals.find(address);
    if (found != m_arrivals.end() && !found->isEmpty())
        found->removeLast();
    if (found != m_arrivals.end() && found->isEmpty())
        m_arrivals.erase(found);
}

// Runs `call` on this object's thread while the calling connection thread waits. Calling it from
// the object's own thread would block the event loop that has to run it. The result is empty only
// when the server stopped before the call began.
template <typename R>
std::optional<R> ReceivingServer::callHere(const std::function<R()> &call)
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable done;
        bool started = false;
        bool finished = false;
        bool abandoned = false;
        std::optional<R> result;
    };
    auto state = std::make_shared<State>();
    QMetaObject::invokeMethod(
        this,
        [state, call] {
            {
                // `started` and `abandoned` are settled under one lock, so either the call runs
                // and is waited for, or it never runs. This matters because callers capture their
                // locals by reference, and those are gone once an abandoned wait returns.
                const std::lock_guard lock(state->mutex);
                if (state->abandoned)
                    return;
                state->started = true;
            }
            R result = call();
            {
                const std::lock_guard lock(state->mutex);
                state->result = std::move(result);
                state->finished = true;
            }
            state->done.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(state->mutex);
    while (!state->finished) {
        // Once the call runs it is waited for: it may already have used
        // what this connection stored.
        if (m_stopping && !state->started) {
            state->abandoned = true;
            return std::nullopt;
        }
        // Setting m_stopping does not wake this wait, so it is looked at again every 50 ms.
        state->done.wait_for(lock, std::chrono::milliseconds(50));
    }
    return state->result;
}

// Unlike callHere(), this waits for an answer that may come long after CheckKey has returned, such
// as one from the user. The first answer stands, and stopping or running out of time counts as
// Refused. The state is shared and `peer` copied, because the host may still hold the answer
// function after this has returned.
KeyAnswer ReceivingServer::askKey(const PeerCheck &peer, int waitMs)
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<KeyAnswer> answer;
    };
    auto state = std::make_shared<State>();
    const auto answer = [state](KeyAnswer a) {
        {
            const std::lock_guard lock(state->mutex);
            if (state->answer)
                return;
            state->answer = a;
        }
        state->done.notify_all();
    };
    QMetaObject::invokeMethod(
        this,
        [this, peer, answer] {
            if (m_stopping || !m_host.CheckKey)
                answer(KeyAnswer::Refused);
            else
                m_host.CheckKey(peer, answer);
        },
        Qt::QueuedConnection);
    QElapsedTimer waited;
    waited.start();
    std::unique_lock lock(state->mutex);
    while (!state->answer) {
        if (m_stopping || waited.elapsed() >= waitMs) {
            // A late answer is ignored.
            state->answer = KeyAnswer::Refused;
            break;
        }
        state->done.wait_for(lock, std::chrono::milliseconds(50));
    }
    return *state->answer;
}

namespace {

// Runs the server's side of the handshake within the channel's deadlines.
bool Handshake(QSslSocket &socket, SocketChannel &channel, const ComputerIdentity &identity)
{
    socket.setSslConfiguration(TlsConfigurationFor(identity));
    socket.startServerEncryption();
    while (!socket.isEncrypted()) {
        // Every round takes the time left from the channel, so several waits together stay within
        // its limit. The cap of 1 << 30 ms, about 12 days, makes the value fit an int. A time-out
        // of one wait is no failure by itself: the next round decides.
        const qint64 left = channel.TimeLeft();
        if (left <= 0 || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        if (!socket.waitForEncrypted(int(std::min<qint64>(left, 1 << 30)))
            && socket.error() != QAbstractSocket::SocketTimeoutError)
            return false;
    }
    return true;
}

} // namespace

// Runs on the connection's own thread, where the socket must be created and used. From
// setSocketDescriptor() on, the socket owns the descriptor; if that call fails it is closed by
// hand. Each way out marks the connection closed under its mutex, so Stop() does not touch a
// number that has been reused.
void ReceivingServer::serve(const std::shared_ptr<Connection> &connection)
{
    QSslSocket socket;
    if (!socket.setSocketDescriptor(connection->descriptor)) {
        const std::lock_guard lock(connection->mutex);
        connection->open = false;
        ::close(int(connection->descriptor));
        return;
    }
    SocketChannel channel(socket, connection->timeouts);

    // The first line: the upgrade, or the plain protocol from its first byte.
    const Opening opening = ReadOpening(channel);
    auto peer = std::make_shared<PeerCheck>();
    bool encrypted = false;
    std::optional<ReplayChannel> replay;
    if (opening.Is == Opening::StartTls && connection->identity) {
        // The OK goes out unencrypted, before the handshake, as the peer's sign to begin TLS.
        if (WriteLine(channel, ReplyOK) && Handshake(socket, channel, *connection->identity)) {
            peer->Spki = SpkiOfCertificate(socket.peerCertificate());
            // The handshake also succeeds for a peer that sends no certificate. Without a key
            // there is nothing to pin, so the connection ends here.
            encrypted = !peer->Spki.isEmpty();
        }
        if (!encrypted) {
            const std::lock_guard lock(connection->mutex);
            connection->open = false;
            socket.abort();
            emit connectionEnded(ReceiverStats{});
            return;
        }
        peer->Fingerprint = KeyFingerprint(peer->Spki);
        peer->Self = DottedAddress(socket.localAddress()) == DottedAddress(socket.peerAddress());
        peer->PairingCode = PairingCode(connection->identity->Spki, peer->Spki);
    } else if (opening.Is == Opening::StartTls) {
        // As an older version: "STARTTLS!" is no identification ("ERROR!").
        replay.emplace(channel, CommandStartTls + "\r\n");
    } else {
        // The bytes read while looking for the upgrade are handed on, so the receiver sees the
        // conversation from its start.
        replay.emplace(channel, opening.Replay);
    }
    Channel &wire = replay ? static_cast<Channel &>(*replay) : channel;
    // Whether the sticker being received comes from a verified key.
    auto verified = std::make_shared<bool>(false);

    ReceiverHooks hooks;
    hooks.Folder = connection->folder;
    hooks.PeerAddress = DottedAddress(socket.peerAddress());
    // An admitted conversation counts against its address until it turns
    // out to make no sticker (touched on this object's thread only).
    auto arrivalPending = std::make_shared<bool>(false);
    // Decides in stages: the address's share, the host's Admit, AdmitPlain for unencrypted
    // senders, and the key check for encrypted ones. In `verdict` the outer optional is empty when
    // the server is stopping, the inner one when the sender is refused.
    hooks.Admit = [this, arrivalPending, encrypted, peer, verified, &channel,
                   connection](const Identity &who, const QString &address) -> std::optional<ReceiverSettings> {
        const std::optional<std::optional<ReceiverSettings>> verdict = callHere<std::optional<ReceiverSettings>>(
            [this, &who, &address, arrivalPending, encrypted]() -> std::optional<ReceiverSettings> {
                // One connection can carry several stickers. If the previous one was admitted but
                // never shown, its place in the count is given back first.
                if (std::exchange(*arrivalPending, false))
                    returnArrival(address);
                // Past its share the sender is refused without asking the
                // program: no sound, no balloon.
                if (!takeArrival(address)) {
                    qCInfo(lcNet) << "refused a note from" << address << "(too many notes from it this minute)";
                    return std::nullopt;
                }
                std::optional<ReceiverSettings> settings = m_host.Admit ? m_host.Admit(who, address) : std::nullopt;
                if (settings && !encrypted && m_host.AdmitPlain && !m_host.AdmitPlain(who, address))
                    settings.reset();
                if (!settings)
                    qCInfo(lcNet) << "refused a note from" << address << "(not let in by the address book or the pinned keys)";
                if (settings)
                    *arrivalPending = true;
                else
                    returnArrival(address);
                return settings;
            });
        if (!verdict || !*verdict || !encrypted)
            return verdict ? *verdict : std::nullopt;
        // The key, once the sender is otherwise welcome: a question to the
        // user is only ever asked of a sender the address book lets in.
        peer->Who = who;
        peer->Address = address;
        QElapsedTimer asking;
        asking.start();
        const KeyAnswer answer = askKey(*peer, connection->keyAnswerWaitMs);
        // The channel is told how long the question took: the sender was waiting for a reply all
        // that time.
        channel.Excuse(asking.elapsed());
        *verified = answer == KeyAnswer::Pinned;
        // Only Pinned marks the sender as verified. Any other answer but Refused lets the note in
        // unverified.
        if (answer == KeyAnswer::Refused) {
            // Queued without waiting, as no result is needed. The captured values are copies and
            // shared pointers, so they outlive this conversation.
            QMetaObject::invokeMethod(
                this,
                [this, arrivalPending, address] {
                    if (std::exchange(*arrivalPending, false))
                        returnArrival(address);
                },
                Qt::QueuedConnection);
            return std::nullopt;
        }
        return verdict ? *verdict : std::nullopt;
    };
    hooks.ClaimID = [this](const QString &id) {
        // Becomes an empty ID when the server is stopping.
        return callHere<QString>([this, &id] { return ClaimID(id); }).value_or(QString());
    };
    hooks.ReleaseID = [this](const QString &id) {
        QMetaObject::invokeMethod(this, [this, id] { ReleaseID(id); }, Qt::QueuedConnection);
    };
    // The file is read and parsed here; the server's thread is handed the
    // note and only makes its window.
    hooks.HandOver = [this, arrivalPending, encrypted, verified](const QString &path) {
        // m_host.ReadNote is called on the connection's thread, so it must not rely on running on
        // the server's.
        std::optional<ReceivedNote> note =
            m_host.ReadNote ? m_host.ReadNote(path) : ReadReceivedNote(path, {}, QString());
        if (!note)
            return false;
        note->Encrypted = encrypted;
        note->SenderVerified = encrypted && *verified;
        return callHere<bool>([this, &path, &note, arrivalPending] {
                   // On success the arrival stays counted. When no sticker is made, the file is
                   // left to the receiver and the arrival is returned later.
                   const bool made = m_host.ShowReceivedNote && m_host.ShowReceivedNote(*note);
                   // The sticker owns the folder now, and the file has
                   // served: gone by the time the sticker can be seen.
                   if (made) {
                       *arrivalPending = false;
                       QFile::remove(path);
                   }
                   return made;
               })
            .value_or(false);
    };

    const ReceiverStats stats = RunReceiver(wire, hooks);
    // Covers a conversation that broke off between admission and hand-over: its place in the
    // address's count is given back.
    QMetaObject::invokeMethod(
        this,
        [this, arrivalPending, address = hooks.PeerAddress] {
            if (std::exchange(*arrivalPending, false))
                returnArrival(address);
        },
        Qt::QueuedConnection);
    {
        // The socket is closed under the mutex, so Stop() either shuts down a descriptor still in
        // use or sees `open` false.
        const std::lock_guard lock(connection->mutex);
        connection->open = false;
        socket.abort();
    }
    emit connectionEnded(stats);
}

} // namespace pv::net
