#pragma once
// One running copy per user and X display. The first copy listens on a local
// socket; a later copy connects, hands over its request (come forward, or an
// action of its command line) as one line, and ends.
#include <QObject>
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
    // break) to the copy that already runs.
    StartResult Start(const QByteArray &request = ComeForwardRequest);

    // Which lines the running copy takes (without their line break); others
    // are not answered. Default: only the come-forward request.
    void SetRequestFilter(std::function<bool(const QByteArray &line)> accepts) { m_accepts = std::move(accepts); }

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
    void comeForwardRequested();
    // Every accepted request line, without its line break.
    void requestReceived(const QByteArray &line);

private:
    bool AskRunningCopy(const QByteArray &request);
    void Listen();
    void HandleConnection(QLocalSocket *socket);

    QString m_serverName;
    QLocalServer *m_server = nullptr;
    std::function<bool(const QByteArray &line)> m_accepts;
};

} // namespace pv
