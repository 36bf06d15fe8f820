#include "platform/SingleInstance.h"

#include "core/Logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace pv {

const QByteArray SingleInstance::ComeForwardRequest = QByteArrayLiteral("come-forward\n");
const QByteArray SingleInstance::ComeForwardAnswer = QByteArrayLiteral("ok\n");

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 2000;
// A copy that waits for the outcome (the end of the program, its notes
// saved) gives the running one this long.
constexpr int kOutcomeTimeoutMs = 60000;
// Every request starts with a short word: a peer that sends more than this
// without a space or line break is not one of ours.
constexpr qsizetype kMaxWordSize = 32;

bool IsPrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isDir() && info.ownerId() == ::getuid()
           && !(info.permissions() & (QFile::WriteGroup | QFile::WriteOther));
}

// Only a copy of this user may ask, or answer: the socket can sit in a
// shared temporary folder when there is no private runtime folder.
bool PeerIsThisUser(const QLocalSocket &socket)
{
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent), m_serverName(serverName)
{
}

SingleInstance::~SingleInstance()
{
    StopListening();
}

QString SingleInstance::DisplayKey()
{
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = QStringLiteral("none");
    // ":0.0" and ":0" are the same display for us; the screen does not matter.
    static const QRegularExpression screenSuffix(QStringLiteral("\\.\\d+$"));
    display.remove(screenSuffix);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    display.replace(unsafe, QStringLiteral("_"));
    return display;
}

QString SingleInstance::DefaultServerName()
{
    const QString name = QStringLiteral("pinvale-%1-%2").arg(::getuid()).arg(DisplayKey());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime))
        return QDir(runtime).filePath(name);
    return name;
}

SingleInstance::StartResult SingleInstance::Start(const QByteArray &request, bool waitForEnd)
{
    // Two copies started at the same moment must not both decide that the
    // socket is stale and take turns removing each other's server.
    QLockFile lock(m_serverName + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    lock.tryLock(kConnectTimeoutMs + kAnswerTimeoutMs + 1000);

    if (AskRunningCopy(request, waitForEnd))
        return StartResult::Secondary;
    Listen();
    return StartResult::Primary;
}

bool SingleInstance::AskRunningCopy(const QByteArray &request, bool waitForEnd)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    if (!PeerIsThisUser(socket)) {
        qCWarning(lcInstance) << "the program listening at" << m_serverName << "belongs to another user";
        return false;
    }
    socket.write(request);
    socket.waitForBytesWritten(kAnswerTimeoutMs);
    // The answer only tells that the request arrived; a busy first copy that
    // answers late is still running, so this copy ends either way.
    socket.waitForReadyRead(kAnswerTimeoutMs);
    if (waitForEnd) {
        // The first line is the receipt; the outcome follows when the request is done.
        QElapsedTimer waited;
        waited.start();
        QByteArray answers = socket.readAll();
        while (answers.count('\n') < 2 && socket.state() == QLocalSocket::ConnectedState
               && !waited.hasExpired(kOutcomeTimeoutMs)) {
            if (socket.waitForReadyRead(1000))
                answers += socket.readAll();
        }
        answers += socket.readAll();
        const QList<QByteArray> lines = answers.split('\n');
        m_finalAnswer = lines.size() > 2 ? lines.at(1) : QByteArray();
    }
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::Listen()
{
    if (m_server)
        return;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            HandleConnection(socket);
    });
    // Nobody answered: whatever is left at the name is the socket of a copy
    // that did not end cleanly.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        // Running without the guard beats not running at all.
        delete m_server;
        m_server = nullptr;
    }
}

void SingleInstance::HandleConnection(QLocalSocket *socket)
{
    if (!PeerIsThisUser(*socket)) {
        qCWarning(lcInstance) << "refused a hand-over from another user";
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto *timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, &QLocalSocket::abort);
    timeout->start(m_peerTimeoutMs);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
}

void SingleInstance::ReadRequest(QLocalSocket *socket)
{
    const qsizetype end = socket->peek(MaxRequestSize).indexOf('\n');
    if (end < 0) {
        const QByteArray head = socket->peek(kMaxWordSize + 1);
        const bool wordTooLong = head.size() > kMaxWordSize && !head.contains(' ');
        if (socket->bytesAvailable() >= MaxRequestSize || wordTooLong) {
            qCDebug(lcInstance) << "hung up on a peer that sent no request";
            socket->abort();
        }
        return;
    }
    QByteArray line = socket->read(end + 1);
    line.chop(1);
    const bool accepted = m_accepts ? m_accepts(line) : line + '\n' == ComeForwardRequest;
    if (!accepted) {
        qCDebug(lcInstance) << "hung up on an unknown request";
        socket->disconnectFromServer();
        return;
    }
    socket->write(ComeForwardAnswer);
    socket->flush();
    if (m_waits && m_waits(line)) {
        // The peer hears the outcome later; it may wait longer than a peer
        // that only talks.
        if (auto *timeout = socket->findChild<QTimer *>())
            timeout->stop();
        disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
        m_waitingPeers.append(socket);
    } else {
        socket->disconnectFromServer();
    }
    // The request runs from the event loop, after this connection is done
    // with: its handlers open windows and run dialogs, in whose event loops
    // the connection may end and be deleted.
    QMetaObject::invokeMethod(this, [this, line] { DeliverRequest(line); }, Qt::QueuedConnection);
}

void SingleInstance::DeliverRequest(const QByteArray &line)
{
    qCDebug(lcInstance) << "handed over:" << line.left(kMaxWordSize);
    if (line + '\n' == ComeForwardRequest)
        emit comeForwardRequested();
    emit requestReceived(line);
}

void SingleInstance::AnswerWaitingPeers(const QByteArray &answer)
{
    const QList<QPointer<QLocalSocket>> peers = std::exchange(m_waitingPeers, {});
    for (const QPointer<QLocalSocket> &peer : peers) {
        if (!peer || peer->state() != QLocalSocket::ConnectedState)
            continue;
        peer->write(answer);
        peer->waitForBytesWritten(kAnswerTimeoutMs);
        peer->disconnectFromServer();
    }
}

void SingleInstance::StopListening()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

bool SingleInstance::IsListening() const
{
    return m_server && m_server->isListening();
}

} // namespace pv
