#pragma once
// The receiving server: listens on one address and port, runs each
// connection's receiver on a thread of its own with a blocking socket, and
// passes the access decision, the choice of the arriving sticker's ID and the
// hand-over of the stored sticker to the thread the server lives on (the
// user-interface thread), waiting for each. The stored sticker is read and
// parsed on the connection's thread first, so the hand-over only makes its
// window.
//
// Bounds, since the server faces the local network: at most
// MaxConversations connections are served at once; as many more wait their
// turn, served first come first served as connections end (beyond that, one
// more is closed at once); at most MaxConversationsPerAddress from one
// address, served or waiting (one more is closed at once);
// every step of a conversation has a deadline and the connection as a whole
// one more (SocketChannel.h); the wire elements are bounded as Wire.h says;
// one address gets at most MaxArrivals stickers admitted within
// ArrivalWindowMs (then "NO!" until the window has moved on). The listen
// queue is deep, so a burst of connections waits in it rather than being
// dropped while this thread is busy.
//
// Encrypted exchange: a connection whose first line is "STARTTLS!" is
// answered "OK!" and the same socket runs TLS 1.3, both sides presenting
// their certificates; the plain protocol then runs inside it unchanged. The
// sender's key is checked against the pinned keys by the program (CheckKey),
// which may ask its user; the deadlines and caps hold before and during the
// handshake as for any other step. Without an identity the server answers
// "STARTTLS!" as an older version does ("ERROR!"). A connection that opens
// with anything else is the plain protocol, served only when the program
// says so (AdmitPlain).
//
// Stop() closes the listening socket and every connection, and waits until
// their threads have ended; a thread waiting for the user-interface thread
// gives up. So Stop() (and the destructor) never block for long.
#include "core/PeerKeys.h"
#include "core/Protocol.h"
#include "net/ComputerIdentity.h"
#include "net/SocketChannel.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;

namespace pv::net {

inline constexpr int MaxConversations = 64;
inline constexpr int MaxConversationsPerAddress = 8;
inline constexpr int MaxArrivals = 10;
inline constexpr int ArrivalWindowMs = 60 * 1000;
inline constexpr int ListenBacklog = 1024;
// The longest a first contact's question waits for its user; then it refuses.
inline constexpr int PairingQuestionMs = 60 * 1000;
// What a connection gets unless told otherwise: 20 s a step and 20 s for
// the whole connection, both plus what its bytes earn at 8 KiB/s. A sender
// waits 30 s for a reply: one that waits for a slot gets it before that.
inline constexpr Timeouts ServerTimeouts{15000, 20000, 20000, 8 * 1024, 20000};

// The note a stored file holds, read as the hand-over takes it (any
// thread; touches no window). Nothing when the file cannot be read or holds
// no note. `soundFileUsable` and `fallbackSound` as for ParseReceivedNote.
std::optional<ReceivedNote> ReadReceivedNote(const QString &pvnPath,
                                             const std::function<bool(const QString &)> &soundFileUsable,
                                             const QString &fallbackSound);

// A sender who presented a key over an encrypted connection.
struct PeerCheck
{
    Identity Who;
    QString Address;
    QByteArray Spki;     // the sender's public key, DER
    QString Fingerprint; // KeyFingerprint(Spki)
    QString PairingCode; // PairingCode(this computer's key, the sender's)
    // Both ends have the same address: this computer sends to itself, so
    // its own key is no sign of a copied identity.
    bool Self = false;
};
enum class KeyAnswer {
    Pinned,  // a pinned key (or one the user just pinned): verified
    Once,    // let through this once, not pinned
    Refused, // nothing is stored
};

// What the server asks of the program; each runs on the server's thread
// unless it says otherwise.
struct ServerHost
{
    // The access decision of one sender: the settings to go on with, or
    // nothing to refuse.
    std::function<std::optional<ReceiverSettings>(const Identity &who, const QString &address)> Admit;
    // An open sticker carries this ID.
    std::function<bool(const QString &id)> StickerExists;
    // Reads the note out of a stored file. Runs on the connection's own
    // thread, so the server's thread is spared the reading and parsing of a
    // long note; must not touch windows. Unset: ReadReceivedNote with no
    // sound path usable and no fallback sound.
    std::function<std::optional<ReceivedNote>(const QString &pvnPath)> ReadNote;
    // Makes the sticker from a note ReadNote read; false when no sticker was
    // made. The server deletes the stored file once a sticker is made.
    std::function<bool(const ReceivedNote &note)> ShowReceivedNote;

    // Encrypted exchange. A sender who came in encrypted, once the access
    // decision let it in: `answer` (callable from any thread, once; later
    // calls are ignored) says whether its key is pinned, may pass once, or
    // is refused. It may be called at once or after asking the user; the
    // connection waits at most PairingQuestionMs and a few seconds more,
    // then refuses. Unset: every encrypted sender is refused.
    std::function<void(const PeerCheck &peer, std::function<void(KeyAnswer)> answer)> CheckKey;
    // A sender in the plain protocol: whether it may be served. Unset: yes.
    std::function<bool(const Identity &who, const QString &address)> AdmitPlain;
};

class ReceivingServer : public QObject
{
    Q_OBJECT
public:
    explicit ReceivingServer(ServerHost host, QObject *parent = nullptr);
    ~ReceivingServer() override;

    // (Re)starts listening on address:port, storing into `folder`. A null
    // address listens on every local address. False when it cannot listen.
    bool Start(const QHostAddress &address, quint16 port, const QString &folder);
    // Stops listening and ends every connection; true when stopped.
    bool Stop();
    bool IsListening() const;
    // Why the last Start() could not listen, in words for the user.
    QString ErrorString() const;
    // The port listened on (useful after Start with port 0).
    quint16 Port() const;
    QHostAddress Address() const;

    // Connections being served now, and waiting for their turn.
    int ActiveConnections() const { return int(m_connections.size()); }
    int WaitingConnections() const { return int(m_waiting.size()); }
    void SetTimeouts(const Timeouts &timeouts) { m_timeouts = timeouts; }
    // The identity presented to encrypted senders (taken by each new
    // connection); null: the server answers "STARTTLS!" as an older version.
    void SetIdentity(std::shared_ptr<const ComputerIdentity> identity) { m_identity = std::move(identity); }
    // How long a connection waits for CheckKey's answer (tests shorten it).
    void SetKeyAnswerWait(int ms) { m_keyAnswerWaitMs = ms; }
    void SetMaxConversations(int count) { m_maxConversations = count; }
    void SetMaxConversationsPerAddress(int count) { m_maxPerAddress = count; }
    // At most `count` stickers admitted from one address within `windowMs`.
    void SetArrivalLimit(int count, int windowMs)
    {
        m_maxArrivals = count;
        m_arrivalWindowMs = windowMs;
    }
    // The clock arrivals are timed by, in ms (tests put their own).
    void SetClock(std::function<qint64()> now) { m_now = std::move(now); }
    // Addresses whose arrivals are still counted.
    int CountedAddresses() const { return int(m_arrivals.size()); }

    // The ID an arriving sticker is stored under: `id` or its first free
    // "_2", "_3", ... variant, not carried by an open sticker, not the name
    // of anything in the folder and not claimed by another conversation.
    // Claimed until ReleaseID.
    QString ClaimID(const QString &id);
    void ReleaseID(const QString &id);

signals:
    // A connection ended (emitted on the server's thread).
    void connectionEnded(const pv::net::ReceiverStats &stats);
    // A connection beyond the cap was closed at once.
    void connectionRefused();

private:
    struct Connection;
    void accept(qintptr descriptor);
    void start(qintptr descriptor, const QString &address);
    void startWaiting();
    void finished(Connection *connection);
    void serve(const std::shared_ptr<Connection> &connection);
    template <typename R> std::optional<R> callHere(const std::function<R()> &call);
    // Whether `address` may have one more sticker now; counts it when so.
    bool takeArrival(const QString &address);
    // Gives back an arrival that made no sticker.
    void returnArrival(const QString &address);

    class Listener;
    ServerHost m_host;
    Listener *m_listener = nullptr;
    QString m_folder;
    Timeouts m_timeouts = ServerTimeouts;
    int m_maxConversations = MaxConversations;
    int m_maxPerAddress = MaxConversationsPerAddress;
    int m_maxArrivals = MaxArrivals;
    int m_arrivalWindowMs = ArrivalWindowMs;
    // Per address, when its admitted stickers arrived (ms of m_now). An
    // address whose arrivals have all left the window is dropped at the
    // next sweep (one a window), so the table holds only recent senders.
    QHash<QString, QList<qint64>> m_arrivals;
    qint64 m_lastSweep = 0;
    QElapsedTimer m_clock;
    std::function<qint64()> m_now;
    QList<std::shared_ptr<Connection>> m_connections;
    struct Waiting
    {
        qintptr descriptor;
        QString address;
    };
    QList<Waiting> m_waiting;
    QSet<QString> m_claimed;
    std::atomic_bool m_stopping{false};
    std::shared_ptr<const ComputerIdentity> m_identity;
    int m_keyAnswerWaitMs = PairingQuestionMs + 5000;
    // Waits (on a connection's thread) for CheckKey's answer.
    KeyAnswer askKey(const PeerCheck &peer, int waitMs);
};

} // namespace pv::net
