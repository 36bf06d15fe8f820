#pragma once
// Turns the termination signals into a Qt signal on the event loop, through a
// self-pipe: the handler only writes one byte, everything else runs later.
#include <QList>
#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace pv {

class SignalWatcher : public QObject
{
    Q_OBJECT
public:
    // SIGTERM, SIGHUP and SIGINT: the ways a session or a user ends a program.
    explicit SignalWatcher(QObject *parent = nullptr);
    SignalWatcher(const QList<int> &signalNumbers, QObject *parent = nullptr);
    // Restores the handlers that were there before.
    ~SignalWatcher() override;

    // False when the pipe could not be made or another watcher is already active
    // (a process has one set of handlers).
    bool IsActive() const { return m_active; }

signals:
    void terminationRequested(int signal);

private:
    void ReadPipe();

    bool m_active = false;
    QList<int> m_signals;
    QList<struct sigaction> m_previous;
    int m_readFd = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace pv
