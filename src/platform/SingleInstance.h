#pragma once
// One running copy per user and X display. The first copy listens on a local
// socket; a later copy connects, asks the first to come forward and ends.
#include <QObject>
#include <QString>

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

    StartResult Start();

    // Lets a new copy start while this one still runs (restart after settings).
    void StopListening();
    bool IsListening() const;
    QString ServerName() const { return m_serverName; }

    // Request and answer on the socket.
    static const QByteArray ComeForwardRequest;
    static const QByteArray ComeForwardAnswer;

signals:
    void comeForwardRequested();

private:
    bool AskRunningCopy();
    void Listen();
    void HandleConnection(QLocalSocket *socket);

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

} // namespace pv
