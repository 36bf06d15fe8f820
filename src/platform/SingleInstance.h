#pragma once
// One running copy per user and X display. The first copy listens on a local
// socket; a later copy connects, hands over its request (come forward, or an
// action of its command line) as one line, and ends.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace pv {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class StartResult {
        Primary,   // this copy is the running one (or could not tell; it runs anyway)
        Secondary, // another copy runs and was asked to come forward
    };

    explicit SingleInstance(const QString &serverName = DefaultServerName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Socket path for this user and display: inside $XDG_RUNTIME_DIR when that
    // is usable (private to the user), otherwise a name in the temporary folder.
    static QString DefaultServerName();
    // The display part of the name: DISPLAY (or WAYLAND_DISPLAY) reduced to
    // characters that are safe in a file name.
    static QString DisplayKey();

    // Becomes the running copy, or hands `request` (one line, with its line
    // break) to the copy that already runs. With waitForEnd the later copy
    // then stays on the line until the running copy says how the request
    // ended (see AnswerWaitingPeers); FinalAnswer() holds what it said.
    StartResult Start(const QByteArray &request = ComeForwardRequest, bool waitForEnd = false);
    // The running copy's last line to a request that waited (without its line
    // break); empty when it hung up without one or nothing waited.
    QByteArray FinalAnswer() const { return m_finalAnswer; }

    // Which lines the running copy takes (without their line break); others
    // are not answered. Default: only the come-forward request.
    void SetRequestFilter(std::function<bool(const QByteArray &line)> accepts) { m_accepts = std::move(accepts); }
    // Which accepted lines come from a copy that waits for the outcome: their
    // connection stays open after the first answer until AnswerWaitingPeers.
    void SetWaitingFilter(std::function<bool(const QByteArray &line)> waits) { m_waits = std::move(waits); }
    // Sends the outcome line to every copy still waiting and hangs up on it.
    // Blocks until the line is written (the program may be about to end).
    void AnswerWaitingPeers(const QByteArray &answer);

    // A peer that says nothing sensible within this time is dropped (tests shorten it).
    void SetPeerTimeout(int ms) { m_peerTimeoutMs = ms; }

    // Lets a new copy start while this one still runs (restart after settings).
    void StopListening();
    bool IsListening() const;
    QString ServerName() const { return m_serverName; }

    // Request and answer on the socket.
    static const QByteArray ComeForwardRequest;
    static const QByteArray ComeForwardAnswer;

    // The longest request line taken.
    static constexpr qsizetype MaxRequestSize = 64 * 1024;

signals:
    // Both come from the event loop after the answer went out and the
    // connection was let go, so a handler may run dialogs of its own.
    void comeForwardRequested();
    // Every accepted request line, without its line break.
    void requestReceived(const QByteArray &line);

private:
    bool AskRunningCopy(const QByteArray &request, bool waitForEnd);
    void Listen();
    void HandleConnection(QLocalSocket *socket);
    void ReadRequest(QLocalSocket *socket);
    void DeliverRequest(const QByteArray &line);

    QString m_serverName;
    QLocalServer *m_server = nullptr;
    std::function<bool(const QByteArray &line)> m_accepts;
    std::function<bool(const QByteArray &line)> m_waits;
    QList<QPointer<QLocalSocket>> m_waitingPeers;
    QByteArray m_finalAnswer;
    int m_peerTimeoutMs = 5000;
};

} // namespace pv
